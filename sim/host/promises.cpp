/*
 * Expands the promise list into a table of spellings and descriptions in enum order, which both
 * accessors index directly, so they accept declared Promise values only.
 */
#include "sim/host/promises.h"

namespace sim {

namespace {
struct PromiseText {
    const char *name, *description;
};
constexpr PromiseText kPromises[] = {
#define QUORVANE_PROMISE_TEXT(name, spelling, description) {spelling, description},
    QUORVANE_PROMISES(QUORVANE_PROMISE_TEXT)
#undef QUORVANE_PROMISE_TEXT
};
static_assert(sizeof kPromises / sizeof kPromises[0] == kPromiseCount);
}  // namespace

const char *PromiseName(Promise promise) { return kPromises[size_t(promise)].name; }
const char *PromiseDescription(Promise promise) { return kPromises[size_t(promise)].description; }

}  // namespace sim
