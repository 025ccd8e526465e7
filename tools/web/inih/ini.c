/* ini.c — see ini.h. */
#include "ini.h"

#include <ctype.h>
#include <string.h>

/* Each size counts the closing NUL, so a section or a remembered name keeps at most 49 bytes. */
enum { line_bytes = 200, section_bytes = 50, name_bytes = 50 };

static char* rstrip(char* s) {
    char* p = s + strlen(s);
    while (p > s && isspace((unsigned char)*--p)) *p = '\0';
    return s;
}

static char* lskip(const char* s) {
    while (*s && isspace((unsigned char)*s)) s++;
    return (char*)s;
}

/* The first of chars in s, or an inline ';' preceded by whitespace; the end otherwise. */
static char* find_chars_or_comment(const char* s, const char* chars) {
    int was_space = 0;
    /* With chars NULL only an inline comment stops the scan: "a;b ;c" stops at the second ';',
       since the first follows no whitespace. */
    while (*s && (!chars || !strchr(chars, *s)) && !(was_space && *s == ';')) {
        was_space = isspace((unsigned char)*s);
        s++;
    }
    return (char*)s;
}

static void copy(char* dest, const char* src, size_t size) {
    /* strncpy writes no NUL when src fills the space, so the last byte is set by hand. */
    strncpy(dest, src, size - 1);
    dest[size - 1] = '\0';
}

int ini_parse_stream(ini_reader reader, void* stream, ini_handler handler, void* user) {
    char line[line_bytes];
    char section[section_bytes] = "";
    char prev_name[name_bytes] = "";
    int lineno = 0, error = 0;
    while (reader(line, (int)sizeof line, stream) != NULL) {
        lineno++;
        char* start = line;
        if (lineno == 1 && (unsigned char)start[0] == 0xEF && (unsigned char)start[1] == 0xBB &&
            (unsigned char)start[2] == 0xBF)
            start += 3;
        /* Taken before lskip drops the leading whitespace that marks a continuation line. */
        const int indented = start[0] != '\0' && isspace((unsigned char)start[0]);
        start = lskip(rstrip(start));
        if (*start == ';' || *start == '#') continue;
        /* A continuation calls the handler again under the remembered name: "x = 1" then "  y = 2"
           gives x the values "1" and "y = 2". A section header clears that name, so an indented
           line right after it is parsed afresh. */
        if (*prev_name && *start && indented) {
            char* end = find_chars_or_comment(start, NULL);
            if (*end) *end = '\0';
            rstrip(start);
            if (!handler(user, section, prev_name, start) && !error) error = lineno;
        } else if (*start == '[') {
            char* end = find_chars_or_comment(start + 1, "]");
            if (*end == ']') {
                *end = '\0';
                copy(section, start + 1, sizeof section);
                *prev_name = '\0';
            } else if (!error) {
                error = lineno;
            }
        } else if (*start) {
            /* The first separator wins, so "a = b:c" gives the value "b:c". */
            char* end = find_chars_or_comment(start, "=:");
            if (*end == '=' || *end == ':') {
                *end = '\0';
                char* name = rstrip(start);
                char* value = lskip(end + 1);
                end = find_chars_or_comment(value, NULL);
                if (*end) *end = '\0';
                rstrip(value);
                copy(prev_name, name, sizeof prev_name);
                /* name and value point into line, which the next read overwrites. The handler is
                   called before error is tested, so it still gets later entries after a failure. */
                if (!handler(user, section, name, value) && !error) error = lineno;
            } else if (!error) {
                error = lineno;
            }
        }
    }
    return error;
}
