/* ini.h — the part of inih's interface the settings file uses, for the web
 * build: the archive's mirror serves no source of libinih, so the web build
 * reads settings with this small reader of the same INI dialect (inih's
 * defaults: ';' and '#' comment lines, ';' inline comments after whitespace,
 * "[section]", "name = value" or "name : value", indented continuation lines,
 * a UTF-8 byte order mark skipped). The desktop links Debian's libinih. */
#ifndef VELMORA_WEB_INI_H
#define VELMORA_WEB_INI_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*ini_handler)(void* user, const char* section, const char* name, const char* value);
typedef char* (*ini_reader)(char* str, int num, void* stream);

/* 0, or the number of the first line with an error (a syntax error or a
 * handler that returned 0); the parse goes on past errors. */
int ini_parse_stream(ini_reader reader, void* stream, ini_handler handler, void* user);

#ifdef __cplusplus
}
#endif

#endif
