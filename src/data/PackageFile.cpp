/*
 * Sets up the three sections; the refusal prefixes stand in the same order as sections() returns
 * the tables.
 */
#include "data/PackageFile.h"

PackageFile::PackageFile()
    : MasterList("PACKAGE",
                 {"PACKAGE HEADER INSERT FALE : ", "PACKAGE INSERT FALE : ", "SUB PACKAGE INSERT FALE : "}),
      header_("#HEADER", "Version"),
      packages_(kPackage, "DB_ID\tCOMPANY\tPRODUCT\tSUIT"),
      subs_(kSub, "PACKAGE_ID\tNAME\tPRICE\tSUIT") {}
