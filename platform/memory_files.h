// The web build's files (platform/*_web.cpp): the inputs a run is handed,
// by name, and the outputs it puts in place, all of them memory. There is no
// file system behind them: a name is found here or nowhere.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tool::memory_files {

// `name` as the files are kept: relative names with their empty and "."
// entries left out ("./a//b.bin" is "a/b.bin"); ".." is kept, so that it
// names nothing handed in.
std::string NormalName(std::string_view name);

// Room for the `size` bytes of the input `name`, which the caller fills
// before the run; an input of that name before is replaced. Null when there
// is no room: the input is then one that LackedRoom names.
char *AddInput(const std::string &name, size_t size);
// The bytes of the input `name` (any spelling of it), or null.
const std::string *FindInput(const std::string &name);
// Whether the input `name` was handed in but found no room (its reading is
// then out of memory, not a missing file).
bool LackedRoom(const std::string &name);

// An output's bytes in pieces of kPieceBytes at most, so that a large one
// grows without a copy of all of it at twice its size (a single buffer's
// growth), which the engine's memory seldom has room for.
inline constexpr size_t kPieceBytes = size_t(32) << 20;
struct Pieces {
    std::vector<std::string> pieces;
    // Appends `bytes` (throws std::bad_alloc when there is no room).
    void Append(std::string_view bytes);
};

struct Output {
    std::string name;  // as the command line gave it
    Pieces bytes;
};
// Puts `bytes` in place as the output `name`, after those put before.
void PutOutput(const std::string &name, Pieces bytes);
// The outputs put in place since the last Clear, in order.
const std::vector<Output> &Outputs();

// Forgets every input and output.
void Clear();

}  // namespace tool::memory_files
