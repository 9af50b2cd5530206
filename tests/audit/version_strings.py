#!/usr/bin/python3
"""Prints the identity strings of program files as an independent reader
(python3-pefile) finds them, for the version reader's cross-check.

For each file one line: the path, then either NONE or the translation as eight
hex digits followed by the hex of the cp949 bytes of CompanyName, ProductName,
ProductVersion and OriginalFilename (tab-separated; an empty hex field for a
string that is missing). The strings are looked up as the audit does: in the
table named by the first translation, else in 040904E4.
"""
import sys

import pefile

NAMES = ("CompanyName", "ProductName", "ProductVersion", "OriginalFilename")


def identity(path):
    try:
        pe = pefile.PE(path, fast_load=True)
        pe.parse_data_directories(
            directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    except pefile.PEFormatError:
        return None
    infos = getattr(pe, "FileInfo", None)
    if not infos:
        return None
    translation = None
    tables = []
    for info in infos[0]:
        key = info.Key.decode("ascii", "replace")
        if key == "VarFileInfo" and translation is None:
            for var in info.Var:
                value = var.entry.get(b"Translation")
                if value is not None and translation is None:
                    words = value.split()
                    if len(words) >= 2:
                        translation = (int(words[0], 16) << 16) | int(words[1], 16)
        elif key == "StringFileInfo":
            for table in info.StringTable:
                tables.append((table.LangID.decode("ascii", "replace").lower(), table.entries))
    if translation is None:
        return None

    def lookup(table_name, name):
        for lang, entries in tables:
            if lang == table_name:
                for k, v in entries.items():
                    if k.decode("ascii", "replace").lower() == name.lower():
                        return v
                return None
        return None

    fields = []
    for name in NAMES:
        value = lookup("%08x" % translation, name)
        if value is None:
            value = lookup("040904e4", name)
        if value is None:
            value = b""
        text = value.decode("utf-8", "replace")
        fields.append(text.encode("cp949", "replace").hex())
    return "%08x" % translation, fields


def main():
    for path in sys.argv[1:]:
        result = identity(path)
        if result is None:
            print("%s\tNONE" % path)
        else:
            print("\t".join([path, result[0]] + result[1]))


if __name__ == "__main__":
    main()
