#pragma once

// SQL statement text. It can only be made from a literal, so no statement is
// ever built from user, file or record data: values travel as bound parameters.
class SqlText {
public:
    consteval SqlText(const char* text) : fText(text) {}
    const char* text() const { return fText; }

private:
    const char* fText;
};
