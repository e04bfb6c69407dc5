/*
 * Tells text that is not OBJ from its first bytes, and once its lines have been counted, by
 * keyword lookup and a choice of message.
 */
#include "formats/obj/obj_text.h"

#include <array>

namespace tool {

namespace {

// The byte-order marks, longest first (UTF-32LE begins like UTF-16LE).
struct Mark {
    std::string_view bytes, fault;
};
// The four-byte marks give their length because a plain literal would end at its first NUL.
// ObjEncodingFault takes its messages from entries 0 and 2, so reordering must keep those UTF-32
// and UTF-16.
constexpr std::array<Mark, 4> kMarks{{
    {std::string_view("\x00\x00\xFE\xFF", 4), "UTF-32 text: save it as UTF-8"},
    {std::string_view("\xFF\xFE\x00\x00", 4), "UTF-32 text: save it as UTF-8"},
    {"\xFE\xFF", "UTF-16 text: save it as UTF-8"},
    {"\xFF\xFE", "UTF-16 text: save it as UTF-8"},
}};

}  // namespace

std::string_view ObjEncodingFault(std::string_view text) {
    for (const Mark &mark : kMarks)
        if (text.starts_with(mark.bytes)) return mark.fault;
    // Without a mark, ASCII in UTF-16 or UTF-32 puts NUL bytes beside each character.
    const auto nul = [&](size_t k) { return k < text.size() && text[k] == '\0'; };
    // Tested before the two-byte case: "v" in UTF-32LE is 76 00 00 00, which would pass there for
    // UTF-16.
    if (text.size() >= 4 && ((nul(0) && nul(1) && nul(2) && !nul(3)) || (!nul(0) && nul(1) && nul(2) && nul(3))))
        return kMarks[0].fault;
    // The size check matters, since nul() is false past the end and a lone NUL byte would
    // otherwise count as UTF-16.
    if (text.size() >= 2 && nul(0) != nul(1)) return kMarks[2].fault;
    // Only the first non-blank character decides, so a '<' further on does no harm; empty or blank
    // text gives no fault.
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        if (c == '{' || c == '[') return "JSON text, not OBJ";
        if (c == '<') return "XML or HTML text, not OBJ";
        break;
    }
    return {};
}

bool IsObjKeyword(std::string_view keyword) {
    // Matched whole and by case: "V", "#" and "newmtl" are not found.
    static constexpr std::string_view kKeywords[] = {
        "v",    "vt",         "vn",        "vp",     "f",      "fo",     "l",   "p",    "g",     "o",        "s",
        "mg",   "usemtl",     "mtllib",    "usemap", "maplib", "cstype", "deg", "bmat", "step",  "curv",     "curv2",
        "surf", "parm",       "trim",      "hole",   "scrv",   "sp",     "end", "con",  "bevel", "c_interp", "d_interp",
        "lod",  "shadow_obj", "trace_obj", "ctech",  "stech",  "call",   "csh", "res"};
    for (std::string_view known : kKeywords)
        if (keyword == known) return true;
    return false;
}

const char *WhatTextSeems(bool hasNewmtl) {
    return hasNewmtl ? "a material library (MTL), not OBJ: give the .obj file that names it"
                     : "no OBJ: most of its lines begin with no OBJ keyword";
}

}  // namespace tool
