// Every promise of the host contract, provoked on its own: the simulated
// host must name exactly that one as the run's first breach.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "sim/host/host.h"
#include "sim/document/scene.h"
#include "tests/sim/scan_helpers.h"

using namespace sim;
using testing_helpers::ScanPoints;

namespace {

// A foreground triangle and a background cube with UVs, and the host bound
// as during an activation.
struct Scene {
    // Members are initialized in the order declared, and the ones below build their shapes in
    // host.document, so the host has to come first and the layers before the shapes.
    Host host;
    TwoLayers layers = MakeTwoLayers(host.document);
    Shape triangle = AddFace(host.document, layers.fg, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
    Shape cube = AddCube(host.document, layers.bg);
    uint32_t uv = AddPlanarUVs(host.document, cube);

    MeshEditOp *Begin() { return host.command()->editBegin(0, 0, OPSEL_GLOBAL); }
    LWPntID CubePoint(uint32_t k) const { return host.PointHandle({layers.bg, cube.points[k]}); }
    LWPolID CubeFace(uint32_t k) const { return host.PolygonHandle({layers.bg, cube.polygons[k]}); }
    DynaMonitorFuncs *Monitors() {
        return static_cast<DynaMonitorFuncs *>(host.global()(LWDYNAMONITORFUNCS_GLOBAL, 0));
    }
    // Creates and initializes a monitor but leaves done and destroy to the caller, so that each
    // monitor case can break the sequence at one chosen point.
    LWMonitor *StartedMonitor() {
        LWMonitor *monitor = Monitors()->create("T", "C");
        monitor->init(monitor->data, 4);
        return monitor;
    }
};

// Runs with the host bound, as the plug-in's calls would.
void Bound(Scene &scene, const std::function<void(Scene &)> &provoke) {
    // The binding is a local, so it covers the whole of provoke and ends before the test reads the
    // breaches.
    Host::Binding binding(&scene.host);
    provoke(scene);
}

// For the callbacks below, which have no user data to carry the edit in.
MeshEditOp *gEdit = nullptr;

// One promise and the shortest run that breaks it. The scene is passed in fresh for each case, so
// no case sees the edits or monitors of another.
struct PromiseCase {
    Promise promise;
    std::function<void(Scene &)> provoke;
};
// GoogleTest finds this by argument lookup and prints the promise's name for the parameter, which
// it could not do usefully for a struct holding a std::function.
void PrintTo(const PromiseCase &c, std::ostream *out) { *out << PromiseName(c.promise); }

// Each case must cause exactly one breach, so most tidy up after the faulty call. Those that need
// an edit or monitor left open at the return go through Activate, which has a return to check at;
// the others call the host under Bound.
const PromiseCase kCases[] = {
    {Promise::EditStateValid,
     [](Scene &s) { Bound(s, [](Scene &t) { t.Begin()->pointInfo(nullptr, t.CubePoint(0)); }); }},
    {Promise::EditUnusedAfterDone,
     [](Scene &s) {
         Bound(s, [](Scene &t) {
             // The state pointer is read from the edit after done, so the simulated host has to
             // keep the structure readable for this call to reach its check.
             MeshEditOp *edit = t.Begin();
             edit->done(edit->state, EDERR_NONE, 0);
             edit->pointInfo(edit->state, t.CubePoint(0));
         });
     }},
    {Promise::OneEditAtATime, [](Scene &s) { Bound(s, [](Scene &t) { t.Begin(), t.Begin(); }); }},
    {Promise::EditBeginBuffersZero,
     [](Scene &s) { Bound(s, [](Scene &t) { t.host.command()->editBegin(16, 0, OPSEL_GLOBAL); }); }},
    {Promise::DoneOnce,
     [](Scene &s) {
         Bound(s, [](Scene &t) {
             // The second done is also a use of a finished edit, yet it must count only as
             // done-once; edit-unused-after-done is provoked with pointInfo instead.
             MeshEditOp *edit = t.Begin();
             edit->done(edit->state, EDERR_NONE, 0);
             edit->done(edit->state, EDERR_NONE, 0);
         });
     }},
    {Promise::DoneOutsideScans,
     [](Scene &s) {
         Bound(s, [](Scene &t) {
             // The scan callback is a lambda without captures, as a plain function pointer
             // requires, so the edit has to be in gEdit before the scan starts.
             gEdit = t.Begin();
             gEdit->pointScan(
                 gEdit->state,
                 [](void *, const EDPointInfo *) {
                     // The abort returned after this ends the scan at its first point. Going on to
                     // the cube's other points would call done again and add breaches to the one
                     // the case allows.
                     gEdit->done(gEdit->state, EDERR_NONE, 0);
                     return EDERR_USERABORT;
                 },
                 nullptr, OPLYR_BG);
         });
     }},
    {Promise::DoneKnownResult,
     [](Scene &s) {
         Bound(s, [](Scene &t) {
             MeshEditOp *e = t.Begin();
             e->done(e->state, 99, 0);
         });
     }},
    {Promise::DoneSelmZero,
     [](Scene &s) {
         Bound(s, [](Scene &t) {
             MeshEditOp *e = t.Begin();
             e->done(e->state, EDERR_NONE, 1);
         });
     }},
    {Promise::EditsClosedOnReturn,
     [](Scene &s) {
         // The edit is opened through the command table handed to the activation and never closed,
         // so the breach can show only once the callback has returned.
         s.host.Activate([](int, GlobalFunc *, void *local, void *) {
             static_cast<LWModCommand *>(local)->editBegin(0, 0, OPSEL_GLOBAL);
             return AFUNC_OK;
         });
     }},
    {Promise::ScanKnownLayers,
     [](Scene &s) {
         Bound(s, [](Scene &t) {
             MeshEditOp *edit = t.Begin();
             ScanPoints(edit, 4, [](const EDPointInfo &) { return EDERR_NONE; });
             edit->done(edit->state, EDERR_NONE, 0);
         });
     }},
    {Promise::ScanCallbackKnownResult,
     [](Scene &s) {
         Bound(s, [](Scene &t) {
             MeshEditOp *edit = t.Begin();
             // The cast yields a value that is no known result code. The cube has several points,
             // so the single breach expected also requires the scan to stop at the first bad
             // result.
             ScanPoints(edit, OPLYR_BG, [](const EDPointInfo &) { return EDError(99); });
             edit->done(edit->state, EDERR_NONE, 0);
         });
     }},
    {Promise::PointHandleKnown,
     [](Scene &s) {
         Bound(s, [](Scene &t) {
             MeshEditOp *edit = t.Begin();
             edit->pointInfo(edit->state, reinterpret_cast<LWPntID>(uintptr_t(7)));
             edit->done(edit->state, EDERR_NONE, 0);
         });
     }},
    {Promise::PolygonHandleKnown,
     [](Scene &s) {
         Bound(s, [](Scene &t) {
             MeshEditOp *edit = t.Begin();
             double normal[3];
             // The handle is real but of the wrong kind, so the host has to tell points from
             // polygons and not merely recognize a value it has given out.
             edit->polyNormal(edit->state, reinterpret_cast<LWPolID>(t.CubePoint(0)), normal);  // a point's handle
             edit->done(edit->state, EDERR_NONE, 0);
         });
     }},
    {Promise::AddPolyPointList,
     [](Scene &s) {
         Bound(s, [](Scene &t) {
             MeshEditOp *edit = t.Begin();
             // The count promises three corners while the list is null; the host has to notice
             // this before it reads a corner.
             edit->addPoly(edit->state, LWPOLTYPE_FACE, nullptr, "S", 3, nullptr);
             edit->done(edit->state, EDERR_NONE, 0);
         });
     }},
    {Promise::AddPolyPointsOfItsLayer,
     [](Scene &s) {
         Bound(s, [](Scene &t) {
             MeshEditOp *edit = t.Begin();
             // These handles are all known to the host, so point-handle-known holds and only the
             // layer is wrong: the new polygon goes to the foreground.
             const LWPntID corners[3] = {t.CubePoint(0), t.CubePoint(1), t.CubePoint(2)};  // background points
             edit->addPoly(edit->state, LWPOLTYPE_FACE, nullptr, "S", 3, corners);
             edit->done(edit->state, EDERR_NONE, 0);
         });
     }},
    {Promise::VMapSelectedBeforeRead,
     [](Scene &s) {
         Bound(s, [](Scene &t) {
             MeshEditOp *edit = t.Begin();
             float value[2];
             // No vertex map has been selected on this edit, so there is nothing for the read to
             // refer to, although the point and the buffer are both valid.
             edit->pointVGet(edit->state, t.CubePoint(0), value);
             edit->done(edit->state, EDERR_NONE, 0);
         });
     }},
    {Promise::VMapWriteHasValues,
     [](Scene &s) {
         Bound(s, [](Scene &t) {
             MeshEditOp *edit = t.Begin();
             edit->pntVMap(edit->state, t.CubePoint(0), LWVMAP_WGHT, "Weight", 1, nullptr);
             edit->done(edit->state, EDERR_NONE, 0);
         });
     }},
    {Promise::PerPolygonValueAtCorner,
     [](Scene &s) {
         Bound(s, [](Scene &t) {
             MeshEditOp *edit = t.Begin();
             // The point and the polygon are each valid, and so are the values; only their pairing
             // is wrong, which keeps the handle promises out of this case.
             const float value[2] = {0.5f, 0.5f};
             // Face 1 of the cube has no corner at point 0.
             edit->pntVPMap(edit->state, t.CubePoint(0), t.CubeFace(1), LWVMAP_TXUV, "UV", 2, value);
             edit->done(edit->state, EDERR_NONE, 0);
         });
     }},
    {Promise::MonitorInitOnce,
     [](Scene &s) {
         Bound(s, [](Scene &t) {
             LWMonitor *monitor = t.StartedMonitor();
             monitor->init(monitor->data, 4);
             t.Monitors()->destroy(monitor);
         });
     }},
    {Promise::MonitorInitBeforeStep,
     [](Scene &s) {
         Bound(s, [](Scene &t) {
             // Uses create directly, since StartedMonitor would already have called init.
             LWMonitor *monitor = t.Monitors()->create("T", "C");
             monitor->step(monitor->data, 1);
             t.Monitors()->destroy(monitor);
         });
     }},
    {Promise::MonitorNoStepAfterDone,
     [](Scene &s) {
         Bound(s, [](Scene &t) {
             LWMonitor *monitor = t.StartedMonitor();
             monitor->done(monitor->data);
             monitor->step(monitor->data, 1);
             t.Monitors()->destroy(monitor);
         });
     }},
    {Promise::MonitorDoneOnce,
     [](Scene &s) {
         Bound(s, [](Scene &t) {
             LWMonitor *monitor = t.StartedMonitor();
             monitor->done(monitor->data);
             monitor->done(monitor->data);
             t.Monitors()->destroy(monitor);
         });
     }},
    {Promise::MonitorUnusedAfterDestroy,
     [](Scene &s) {
         Bound(s, [](Scene &t) {
             LWMonitor *monitor = t.StartedMonitor();
             // The next line reads step and data from the destroyed monitor, so the simulated host
             // has to keep its structure in memory after destroy.
             t.Monitors()->destroy(monitor);
             monitor->step(monitor->data, 1);
         });
     }},
    {Promise::MonitorDestroyOnce,
     [](Scene &s) {
         Bound(s, [](Scene &t) {
             LWMonitor *monitor = t.StartedMonitor();
             t.Monitors()->destroy(monitor);
             t.Monitors()->destroy(monitor);
         });
     }},
    {Promise::MonitorsDestroyedOnReturn,
     [](Scene &s) {
         s.host.Activate([](int, GlobalFunc *global, void *, void *) {
             static_cast<DynaMonitorFuncs *>(global(LWDYNAMONITORFUNCS_GLOBAL, 0))->create("T", "C");
             return AFUNC_OK;
         });
     }},
    {Promise::CallsInsideActivation,
     [](Scene &s) {
         // A module that keeps a table between runs and calls it after its activation returned.
         static LWObjectFuncs *kept = nullptr;
         // A lambda without captures can still write kept because it is static; a plain local
         // would need a capture, which the callback's pointer type does not allow.
         s.host.Activate([](int, GlobalFunc *global, void *, void *) {
             kept = static_cast<LWObjectFuncs *>(global(LWOBJECTFUNCS_GLOBAL, 0));
             return AFUNC_OK;
         });
         // Runs after Activate has returned and without a Bound around it, so no host is bound
         // when the kept table is called.
         kept->numVMaps(0);
     }},
};

class Promises : public ::testing::TestWithParam<PromiseCase> {};

TEST_P(Promises, EachBreachIsNamedAloneAndFirst) {
    Scene scene;
    GetParam().provoke(scene);
    // An ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(scene.host.firstBreach().has_value()) << PromiseName(GetParam().promise) << " went unnoticed";
    EXPECT_EQ(PromiseName(*scene.host.firstBreach()), std::string(PromiseName(GetParam().promise)));
    // Catches a case that also breaks a second promise, which the check of the first breach alone
    // would let pass.
    EXPECT_EQ(scene.host.breachCount(), 1u) << scene.host.BreachReport();
}

// Test names from the promise's name: done-once becomes done_once.
std::string CaseName(const ::testing::TestParamInfo<PromiseCase> &info) {
    std::string name = PromiseName(info.param.promise);
    // GoogleTest allows only letters, digits and underscores in these names, so the hyphens have
    // to go.
    for (char &c : name)
        if (c == '-') c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Host, Promises, ::testing::ValuesIn(kCases), CaseName);

TEST(Promises, EveryPromiseHasItsCaseAndIsStatedInTheHostHeader) {
    std::set<Promise> covered;
    for (const PromiseCase &c : kCases) covered.insert(c.promise);
    std::ifstream header(QUORVANE_SOURCE_DIR "/host/lwhost.h");
    std::stringstream text;
    text << header.rdbuf();
    // Casting each index to a Promise relies on the enumerators running from 0 to kPromiseCount -
    // 1 without gaps. A promise added without a case in kCases fails here.
    for (size_t i = 0; i < kPromiseCount; ++i) {
        const Promise promise = Promise(i);
        EXPECT_TRUE(covered.count(promise)) << PromiseName(promise) << " has no case";
        // The brackets make the match exact: "[done-once]" is not satisfied by a longer name that
        // merely contains it. If the header cannot be read, the text is empty and every promise
        // fails.
        EXPECT_NE(text.str().find(std::string("[") + PromiseName(promise) + "]"), std::string::npos)
            << PromiseName(promise) << " is not stated in host/lwhost.h";
    }
}

TEST(Promises, TheFirstBreachIsKeptAndTheRestCounted) {
    Scene scene;
    Bound(scene, [](Scene &t) {
        MeshEditOp *edit = t.Begin();
        edit->done(edit->state, 99, 1);  // an unknown result and a nonzero selm: one call, two breaches
        // Closing the edit a second time is the third breach: two from the call above and one
        // here.
        edit->done(edit->state, EDERR_NONE, 0);
    });
    EXPECT_EQ(scene.host.firstBreach(), Promise::DoneKnownResult);
    EXPECT_EQ(scene.host.breachCount(), 3u);
    // The report names the first breach and counts the others, so 3 breaches read as "2 breaches
    // after it".
    EXPECT_EQ(scene.host.BreachReport(),
              "done-known-result: done is given one of the host's EDError codes (and 2 breaches after it)");
}

}  // namespace
