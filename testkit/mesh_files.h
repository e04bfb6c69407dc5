// testkit/: what the tests, the benchmarks and the fuzzers share and the
// tool never links: the store host over plain mesh arrays (store_host.h),
// mesh files read by path and written to one string (this file), PNG files
// read back (png_read.h), one file written atomically (write_file.h).
//
// What they need of the formats beyond what the tool does: a mesh file read
// by its path alone, and a whole written mesh as one string.
#pragma once

#include <string>
#include <vector>

#include "formats/lwo/lwo_format.h"
#include "formats/obj/obj_format.h"
#include "platform/content_sink.h"

namespace tool {

// Reads the OBJ file `path` into `layer`, as the tool would. False with `error`.
bool ReadObj(const std::string &path, sim::Document &document, uint32_t layer, ObjInfo &info, std::string &error);
// Reads every layer of the LWO2 (or LWOB) object `path`. False with `error`.
bool ReadLwo(const std::string &path, sim::Document &document, LwoObject &object, std::string &error);

// The layer as OBJ text (WriteObj), empty on a refusal.
std::string FormatObj(const sim::Document &document, uint32_t layer, const std::vector<std::string> &mtllibs,
                      std::string *refusal = nullptr, std::vector<std::string> *warnings = nullptr);
// The object as LWO2 bytes (WriteLwo, on `threads` threads). False with `error`.
bool FormatLwo(const sim::Document &document, const LwoObject &object, std::string &bytes, std::string &error,
               unsigned threads = 1);

// A sink that appends every piece to `bytes`.
ContentSink AppendTo(std::string &bytes);

}  // namespace tool
