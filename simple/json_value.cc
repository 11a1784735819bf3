/* json_value.cc: the JSON reader (see json_value.h).
 *
 * A recursive-descent parser over the text, one function per production.
 * Depth is counted on the way into arrays and objects; positions are
 * counted from the text when an error is reported, so the common path
 * keeps no line bookkeeping.
 */
#include "simple/json_value.h"

#include <cstdio>
#include <cstring>

namespace {

// Turns JSON text into a tree of json_value records, and writes strings back out in JSON form.
// json_parse resets the output record and hands it to a json_parser, where document calls value,
// which picks a method by the first character and recurses through array and object. These methods
// share the cursor p, which moves forward as text is accepted. On a fault p is left at the place
// to report, fail builds the message, and false travels back up to json_parse. The parser points
// into the caller's text, which must outlive it.
class json_parser {
    const char *start, *p, *end;
    std::string *error;
    bool failed = false;

public:
    json_parser(const char *text, size_t len, std::string *err)
        : start(text), p(text), end(text + len), error(err) {}

    // Returns false so that callers can write return fail(...). The position reported is that of
    // p, so a caller that wants another one moves p first. error must not be null.
    bool fail(const char *what)
    {
        if (failed)
            return false;
        failed = true;
        unsigned line = 1, column = 1;
        for (const char *q = start; q < p; q++) {
            if (*q == '\n') {
                line++;
                column = 1;
            } else if (((unsigned char)*q & 0xc0) != 0x80) {
                column++;          /* count characters, not UTF-8 bytes */
            }
        }
        // Two ten-digit numbers make a prefix of 36 characters, which fits. The message itself
        // stays out of the buffer because it can contain a member name of any length.
        char buf[64];
        snprintf(buf, sizeof buf, "line %u, column %u: ", line, column);
        *error = std::string(buf) + what;
        return false;
    }

    void skip_space()
    {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
            p++;
    }

    // The length test keeps memcmp inside the text. What follows the word is not looked at: in
    // truex the word is accepted, and the x is refused by the caller.
    bool literal(const char *word)
    {
        size_t n = strlen(word);
        if ((size_t)(end - p) < n || memcmp(p, word, n) != 0)
            return fail("expected a value");
        p += n;
        return true;
    }

    // c must be at most 0x10ffff and not a surrogate, which escape sees to. For example, 0x20ac
    // takes the three-byte branch and gives e2 82 ac.
    static void put_utf8(std::string &out, unsigned c)
    {
        if (c < 0x80) {
            out += (char)c;
        } else if (c < 0x800) {
            out += (char)(0xc0 | (c >> 6));
            out += (char)(0x80 | (c & 0x3f));
        } else if (c < 0x10000) {
            out += (char)(0xe0 | (c >> 12));
            out += (char)(0x80 | ((c >> 6) & 0x3f));
            out += (char)(0x80 | (c & 0x3f));
        } else {
            out += (char)(0xf0 | (c >> 18));
            out += (char)(0x80 | ((c >> 12) & 0x3f));
            out += (char)(0x80 | ((c >> 6) & 0x3f));
            out += (char)(0x80 | (c & 0x3f));
        }
    }

    bool hex4(unsigned *c)
    {
        if (end - p < 4)
            return fail("expected four hexadecimal digits after \\u");
        unsigned v = 0;
        for (int k = 0; k < 4; k++, p++) {
            char h = *p;
            v <<= 4;
            if (h >= '0' && h <= '9') v |= h - '0';
            else if (h >= 'a' && h <= 'f') v |= h - 'a' + 10;
            else if (h >= 'A' && h <= 'F') v |= h - 'A' + 10;
            else return fail("expected four hexadecimal digits after \\u");
        }
        *c = v;
        return true;
    }

    bool escape(std::string &out)
    {
        if (p >= end)
            return fail("unterminated string");
        char e = *p++;
        switch (e) {
        case '"': out += '"'; return true;
        case '\\': out += '\\'; return true;
        case '/': out += '/'; return true;
        case 'b': out += '\b'; return true;
        case 'f': out += '\f'; return true;
        case 'n': out += '\n'; return true;
        case 'r': out += '\r'; return true;
        case 't': out += '\t'; return true;
        case 'u': {
            unsigned c = 0;
            if (!hex4(&c))
                return false;
            if (c >= 0xdc00 && c < 0xe000)
                return fail("unpaired low surrogate in \\u escape");
            if (c >= 0xd800 && c < 0xdc00) {
                unsigned lo = 0;
                if (end - p < 2 || p[0] != '\\' || p[1] != 'u')
                    return fail("unpaired high surrogate in \\u escape");
                p += 2;
                if (!hex4(&lo))
                    return false;
                if (lo < 0xdc00 || lo >= 0xe000)
                    return fail("unpaired high surrogate in \\u escape");
                c = 0x10000 + ((c - 0xd800) << 10) + (lo - 0xdc00);
            }
            put_utf8(out, c);
            return true;
        }
        default:
            // Step back so that the error points at the unknown letter, not at the character after
            // it.
            p--;
            return fail("unknown escape in string");
        }
    }

    bool string(std::string &out)
    {
        p++; /* the opening quote */
        for (;;) {
            const char *run = p;
            // The cast keeps bytes of 0x80 and above, which are negative where char is signed,
            // from being taken for control characters.
            while (p < end && *p != '"' && *p != '\\' && (unsigned char)*p >= 0x20)
                p++;
            out.append(run, p - run);
            if (p >= end)
                return fail("unterminated string");
            if (*p == '"') {
                p++;
                return true;
            }
            if (*p == '\\') {
                p++;
                if (!escape(out))
                    return false;
                continue;
            }
            return fail("control character in string");
        }
    }

    static bool digit(char c) { return c >= '0' && c <= '9'; }

    // Checks the JSON number grammar and converts nothing, so a number too large for the C types
    // still passes here.
    bool number(json_value *v)
    {
        const char *first = p;
        if (p < end && *p == '-')
            p++;
        if (p >= end || !digit(*p))
            return fail("expected a digit");
        // A leading zero ends the integer part: of 01 only the 0 is read, and the 1 is left for
        // the caller to refuse.
        if (*p == '0') {
            p++;
        } else {
            while (p < end && digit(*p))
                p++;
        }
        if (p < end && *p == '.') {
            p++;
            if (p >= end || !digit(*p))
                return fail("expected a digit after the decimal point");
            while (p < end && digit(*p))
                p++;
        }
        if (p < end && (*p == 'e' || *p == 'E')) {
            p++;
            if (p < end && (*p == '+' || *p == '-'))
                p++;
            if (p >= end || !digit(*p))
                return fail("expected a digit in the exponent");
            while (p < end && digit(*p))
                p++;
        }
        v->kind = JSON_NUMBER;
        v->text.assign(first, p - first);
        return true;
    }

    // v must be a default record: the false case relies on truth being false already, and string
    // appends to text without clearing it. depth is the number of arrays and objects open around
    // this value.
    bool value(json_value *v, unsigned depth)
    {
        skip_space();
        if (p >= end)
            return fail("expected a value");
        switch (*p) {
        case '{':
            return object(v, depth + 1);
        case '[':
            return array(v, depth + 1);
        case '"':
            v->kind = JSON_STRING;
            return string(v->text);
        case 't':
            v->kind = JSON_BOOL;
            v->truth = true;
            return literal("true");
        case 'f':
            v->kind = JSON_BOOL;
            return literal("false");
        case 'n':
            v->kind = JSON_NULL;
            return literal("null");
        default:
            if (*p == '-' || digit(*p))
                return number(v);
            return fail("expected a value");
        }
    }

    bool array(json_value *v, unsigned depth)
    {
        // The outermost array or object arrives with depth 1, so 64 levels are accepted and the
        // 65th is refused before recursing further.
        if (depth > json_max_depth)
            return fail("nesting too deep");
        v->kind = JSON_ARRAY;
        p++;
        skip_space();
        // This is the one place where ] may come without a value before it. After a comma the loop
        // goes to value, which refuses the ], so [1,] is a fault.
        if (p < end && *p == ']') {
            p++;
            return true;
        }
        v->items.reserve(4);
        for (;;) {
            v->items.emplace_back();
            // The pointer holds during the recursion, because the nested call adds only to the
            // vectors inside this element.
            if (!value(&v->items.back(), depth))
                return false;
            skip_space();
            if (p < end && *p == ',') {
                p++;
                continue;
            }
            if (p < end && *p == ']') {
                p++;
                return true;
            }
            return fail("expected ',' or ']' in array");
        }
    }

    bool object(json_value *v, unsigned depth)
    {
        if (depth > json_max_depth)
            return fail("nesting too deep");
        v->kind = JSON_OBJECT;
        p++;
        skip_space();
        if (p < end && *p == '}') {
            p++;
            return true;
        }
        /* The objects of a list have a handful of members: one allocation
         * instead of one per doubling. */
        v->members.reserve(6);
        for (;;) {
            skip_space();
            if (p >= end || *p != '"')
                return fail("expected a member name in quotes");
            const char *name_at = p;
            std::string name;
            if (!string(name))
                return false;
            for (const auto &m : v->members)
                if (m.first == name) {
                    p = name_at;
                    return fail(("member \"" + name + "\" given twice").c_str());
                }
            skip_space();
            if (p >= end || *p != ':')
                return fail("expected ':' after the member name");
            p++;
            v->members.emplace_back(std::move(name), json_value());
            if (!value(&v->members.back().second, depth))
                return false;
            skip_space();
            if (p < end && *p == ',') {
                p++;
                continue;
            }
            if (p < end && *p == '}') {
                p++;
                return true;
            }
            return fail("expected ',' or '}' in object");
        }
    }

    bool document(json_value *v)
    {
        if (!value(v, 0))
            return false;
        skip_space();
        // Comparing with end, not looking for a zero byte, means that a zero byte after the value
        // is refused as well.
        if (p != end)
            return fail("text after the end of the value");
        return true;
    }
};

} // namespace

// A parsed record that is not an object has no members, so the answer is null for it too.
const json_value *json_value::member(const char *name) const
{
    /* Objects here have a handful of members: a scan beats a map. */
    for (const auto &m : members)
        if (m.first == name)
            return &m.second;
    return nullptr;
}

// k indexes the table unchecked, so the order of the names must follow json_kind.
const char *json_kind_name(json_kind k)
{
    static const char *const names[] = {"null", "a boolean", "a number", "a string",
                                        "an array", "an object"};
    return names[k];
}

// Resetting *out first gives value the default record it needs, even if the caller reuses one. On
// failure *out keeps whatever was read before the fault.
bool json_parse(const char *text, size_t len, json_value *out, std::string *error)
{
    *out = json_value();
    json_parser parser(text, len, error);
    return parser.document(out);
}

void json_append_string(std::string &out, const char *s, size_t len)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (size_t k = 0; k < len; k++) {
        unsigned char c = (unsigned char)s[k];
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += (char)c;
            }
        }
    }
    out += '"';
}
