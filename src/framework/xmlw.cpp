// Indented XML line writer.
#include "framework/xmlw.h"

#include "framework/tracen.h"

#include <cctype>
#include <cstring>
#include <string>

#include "platform/device_path.h"
#include "platform/platform.h"

namespace {

int g_depth = 0;
constexpr int kMaxDepth = 240;
constexpr size_t kMaxLine = 511;
constexpr size_t kMaxComment = 254;

// Element values come from adapters and files: the five special characters
// are written as entities so that the document stays well-formed.
std::string escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

// "--" may not appear inside a comment, nor may it end in "-".
std::string comment_safe(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '-' && !out.empty() && out.back() == '-') out += ' ';
        out += c;
    }
    if (!out.empty() && out.back() == '-') out += ' ';
    return out;
}

// The value up to its first non-printable character.
std::string printable_prefix(const char* value) {
    std::string out;
    for (const char* p = value; p && *p; ++p) {
        if (!std::isprint(static_cast<unsigned char>(*p))) break;
        out += *p;
    }
    return out;
}

char type_letter(int type) {
    switch (type) {
    case 1: return 's';
    case 2: return 'a';
    default: return 'b';
    }
}

// Builds the line of one tag; false when it may not be written.
bool build_tag(const char* value, int kind, int type, const char* tag, std::string& line) {
    if (g_depth > kMaxDepth) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Program Error: XML depth too large (> 0xf0)\n");
        return false;
    }
    const std::string name = tag ? tag : "";
    int indent = kind == COREN_XML_CLOSE ? g_depth - 1 : g_depth;
    line.assign(indent > 0 ? static_cast<size_t>(indent) * 2 : 0, ' ');
    if (kind == COREN_XML_CLOSE) {
        line += "</" + name + ">\n";
        --g_depth;
    } else if (kind == COREN_XML_OPEN) {
        line += "<" + name + ">\n";
        ++g_depth;
    } else {
        const char t = type_letter(type);
        const std::string head = line + "<" + t + name + ">";
        const std::string tail = std::string("</") + t + name + ">\n";
        // The line holds at most 511 characters: the value is shortened at a
        // character boundary, never inside an entity.
        std::string body;
        for (char c : printable_prefix(value)) {
            std::string entity = escape(std::string(1, c));
            if (head.size() + body.size() + entity.size() + tail.size() > kMaxLine) break;
            body += entity;
        }
        line = head + body + tail;
    }
    return true;
}

std::string build_comment(const char* text) {
    std::string body = comment_safe(text ? text : "");
    // "<!-- " + body + " -->\n" holds at most 254 characters.
    const size_t room = kMaxComment - 10;
    if (body.size() > room) {
        body.resize(room);
        body = comment_safe(body);
        if (body.size() > room) body.resize(room - 1);
    }
    return "<!-- " + body + " -->\n";
}

}  // namespace

int CorenWriteXmlTag(int fd, const char* value, int kind, int type, const char* tag) {
    if (fd < 0) return -1;
    std::string line;
    if (!build_tag(value, kind, type, tag, line)) return -1;
    // A tag that did not reach the file fails like a refused one.
    return plat::write_all(fd, line) == 0 ? 0 : -1;
}

int CorenWriteXmlTag(std::string* stream, const char* value, int kind, int type, const char* tag) {
    if (!stream) return -1;
    std::string line;
    if (!build_tag(value, kind, type, tag, line)) return -1;
    *stream += line;
    return 0;
}

void CorenWriteXmlComment(int fd, const char* text) {
    if (fd < 0) return;
    (void)plat::write_all(fd, build_comment(text));
}

void CorenWriteXmlComment(std::string* stream, const char* text) {
    if (!stream) return;
    *stream += build_comment(text);
}

void CorenXmlResetDepth() { g_depth = 0; }
int CorenXmlGetDepth() { return g_depth; }

std::string CorenXmlEscape(const std::string& text) { return escape(text); }
std::string CorenXmlCommentSafe(const std::string& text) { return comment_safe(text); }
