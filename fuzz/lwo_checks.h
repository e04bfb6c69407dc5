// The promises the LWO2 reader keeps for any bytes, shared by the fuzzer and
// the regression tests: a clear error naming the file, or an object that
// writes back to bytes reading to the same document and the same bytes.
#pragma once

#include <string>

#include "sim/document/document.h"
#include "formats/lwo/lwo_format.h"
#include "testkit/mesh_files.h"

// Null when the promises hold for `bytes`; otherwise what broke.
inline const char *CheckLwoBytes(const std::string &bytes) {
    sim::Document document;
    tool::LwoObject object;
    std::string error, written, again;
    if (!tool::ParseLwo(bytes, "input.lwo", document, object, error))
        return error.rfind("input.lwo: ", 0) == 0 ? nullptr : "an error that names no file";
    if (!tool::FormatLwo(document, object, written, error))
        return error.find("corners") != std::string::npos ? nullptr : "a write failure other than a corner count";
    sim::Document second;
    tool::LwoObject reread;
    if (!tool::ParseLwo(written, "written.lwo", second, reread, error)) return "our own output does not read";
    if (sim::DescribeDocument(second) != sim::DescribeDocument(document))
        return "what was written reads to another document";
    if (!tool::FormatLwo(second, reread, again, error) || again != written)
        return "writing what was read back changed the bytes";
    return nullptr;
}
