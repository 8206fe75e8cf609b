// Indented XML line writer for the host configuration export.
//
// One process-wide depth counter: the writer serves one document at a time.
// The stream is either a descriptor opened through plat:: (negative: none)
// or a text buffer that the caller writes out (nullptr: none).
// Element values and comment texts are escaped so the document stays
// well-formed; tag names are written as given.
#pragma once

#include <string>

enum { COREN_XML_OPEN = 0, COREN_XML_ELEMENT = 1, COREN_XML_CLOSE = 2 };

// kind 0 "<tag>" (depth +1), kind 2 "</tag>" (depth -1), kind 1
// "<Xtag>value</Xtag>" with X = 's' (type 1), 'a' (type 2), 'b' (type 0).
// 0, or -1 when the stream is missing or the depth is above 240.
int CorenWriteXmlTag(int fd, const char* value, int kind, int type, const char* tag);
int CorenWriteXmlTag(std::string* stream, const char* value, int kind, int type, const char* tag);
// "<!-- text -->" on a line of its own (at most 254 characters, no indentation).
void CorenWriteXmlComment(int fd, const char* text);
void CorenWriteXmlComment(std::string* stream, const char* text);

// A text from outside as it may stand in an element value or an attribute
// (the five markup characters as entities), and in a comment (no "--").
std::string CorenXmlEscape(const std::string& text);
std::string CorenXmlCommentSafe(const std::string& text);

// Back to depth 0 before a new document.
void CorenXmlResetDepth();
int CorenXmlGetDepth();
