/* Preloaded into a program, makes iconv behave as on a system without the
   cp949 conversion module: every converter to or from cp949 (or its other
   names, UHC and EUC-KR) fails to open, as iconv_open does then. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <iconv.h>
#include <string.h>

static int isKorean(const char* name) {
  return strcasestr(name, "949") != NULL || strcasestr(name, "UHC") != NULL ||
         strcasestr(name, "EUC-KR") != NULL || strcasestr(name, "EUCKR") != NULL;
}

iconv_t iconv_open(const char* to, const char* from) {
  if (isKorean(to) || isKorean(from)) {
    errno = EINVAL;
    return (iconv_t)-1;
  }
  iconv_t (*real)(const char*, const char*) =
      (iconv_t(*)(const char*, const char*))dlsym(RTLD_NEXT, "iconv_open");
  return real(to, from);
}
