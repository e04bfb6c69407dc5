// The names a mistyped word was probably meant to be, for a "did you mean"
// after an unknown option or command: the names one or two keystrokes away
// (a letter left out, added, changed, or two swapped), or those the word
// begins when it is cut short.
#pragma once

#include <string>
#include <vector>

namespace tool {

// The keystrokes between `a` and `b`: letters inserted, deleted or changed,
// and neighbours swapped, each one (the optimal string alignment distance).
size_t TypingDistance(const std::string &a, const std::string &b);

// Of `names`, in their order, those nearest to `word`: within one
// keystroke of a name of up to four letters, two of a longer one (its
// leading dashes not counted); failing any, those `word` begins with two
// letters or more. Empty when none is near.
std::vector<std::string> NearNames(const std::string &word, const std::vector<std::string> &names);

// "; did you mean --select?" ("--fg or --bg?" where two are as near), or
// empty when no name is near `word`.
std::string DidYouMean(const std::string &word, const std::vector<std::string> &names);

}  // namespace tool
