/* json_value.h: a small JSON reader, for the JSON form of a procedure.
 *
 * json_parse reads one JSON text (RFC 8259) into a tree of json_value
 * records. It is written for input from other programs: it never crashes
 * on any text, refuses nesting deeper than json_max_depth (so a hostile
 * text cannot exhaust the stack), allocates no more than the text can
 * justify, and on failure says what it expected, at which line and column.
 * Numbers keep their text, so a reader can check that an integer is exact
 * before converting it. Object members stay in the order written; a name
 * given twice in one object is refused, since which one wins is unclear.
 */
#ifndef SIMPLE_JSON_VALUE_H
#define SIMPLE_JSON_VALUE_H

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

enum json_kind { JSON_NULL, JSON_BOOL, JSON_NUMBER, JSON_STRING, JSON_ARRAY, JSON_OBJECT };

const unsigned json_max_depth = 64;

struct json_value {
    json_kind kind = JSON_NULL;
    bool truth = false;                 /* JSON_BOOL */
    std::string text;                   /* JSON_STRING: the decoded text (UTF-8);
                                           JSON_NUMBER: the number as written */
    std::vector<json_value> items;      /* JSON_ARRAY */
    std::vector<std::pair<std::string, json_value>> members;  /* JSON_OBJECT, in order */

    /* The member called name of an object, or null. */
    const json_value *member(const char *name) const;
};

/* The name of a kind as messages use it ("an object", "a string", ...). */
const char *json_kind_name(json_kind k);

/* Parses the whole of text[0, len) into *out. On failure returns false and
 * sets *error to "line L, column C: what was wrong". */
bool json_parse(const char *text, size_t len, json_value *out, std::string *error);

/* Appends s to out as a JSON string, quotes included. */
void json_append_string(std::string &out, const char *s, size_t len);

#endif /* SIMPLE_JSON_VALUE_H */
