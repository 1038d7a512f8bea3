// One JSON line of kalvio-cli's, built in a buffer of its own and written with one call: per
// frame, stdio's formatting took longer than reading the frame's packs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "dv/dvcodes.h"

namespace kalvio::cli {

class TJsonLine {
public:
    TJsonLine() { buffer_.reserve(256); }
    void text(const char* s)
    {
        while (*s) put(*s++);
    }
    void text(const std::string& s) { buffer_ += s; }
    // The digits of v, zeros in front up to width, as printf's "%0*u".
    void number(uint32_t v, int width = 1)
    {
        char digits[10];
        int n = 0;
        do {
            digits[n++] = char('0' + v % 10);
            v /= 10;
        } while (v != 0);
        for (int i = n; i < width; ++i) put('0');
        while (n > 0) put(digits[--n]);
    }
    // As printf's "%04d": the sign counts in the width.
    void signedNumber(int32_t v, int width)
    {
        if (v >= 0) return number(uint32_t(v), width);
        put('-');
        number(uint32_t(0) - uint32_t(v), width - 1);
    }
    // A separator, then v on two digits at least.
    void field(char separator, uint32_t v)
    {
        put(separator);
        number(v, 2);
    }
    // "2024-07-08T19:55:58", or null without a date.
    void datecode(bool has, const TDVRecDateTime& d)
    {
        if (!has) return text("null");
        put('"');
        signedNumber(d.year, 4);
        field('-', d.month);
        field('-', d.day);
        field('T', d.hour);
        field(':', d.minute);
        field(':', d.second);
        put('"');
    }
    // "00:01:02:03", or null without a timecode.
    void timecode(bool has, const TDVTimecode& t)
    {
        if (!has) return text("null");
        field('"', t.hours);
        field(':', t.minutes);
        field(':', t.seconds);
        field(':', t.frames);
        put('"');
    }
    const std::string& str() const { return buffer_; }
    void write(std::FILE* out) const { std::fwrite(buffer_.data(), 1, buffer_.size(), out); }

private:
    void put(char c) { buffer_.push_back(c); }
    std::string buffer_;
};

} // namespace kalvio::cli
