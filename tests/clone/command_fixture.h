// A simulated host with the usual scene, for tests that run the command.
// CommandRig can stand alone where a test needs several hosts.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clone/activate.h"
#include "sim/host/host.h"
#include "sim/document/scene.h"

struct CommandRig {
    sim::Host host;
    sim::TwoLayers layers = sim::MakeTwoLayers(host.document);
    std::string before;

    // Foreground: a 2 × 1 grid facing +Y with its first quad selected.
    // Background: a unit cube with planar UVs.
    void StandardScene() {
        sim::Shape grid = sim::AddGrid(host.document, layers.fg, 2, 1);
        host.document.SetSelected(layers.fg, grid.polygons[0], true);
        sim::Shape cube = sim::AddCube(host.document, layers.bg);
        sim::AddPlanarUVs(host.document, cube);
    }

    // `activate` is the command's, or a test's wrapper around it.
    int RunCommand(int version = LWMODCOMMAND_VERSION, ActivateFunc *activate = CloneActivate) {
        before = sim::DescribeDocument(host.document);
        return host.Activate(activate, version);
    }

    std::vector<std::string> Errors() const {
        std::vector<std::string> texts;
        for (const sim::Message &message : host.messages()) {
            EXPECT_EQ(message.title, "Quorvane: Error");
            texts.push_back(message.text);
        }
        return texts;
    }

    bool DocumentUnchanged() const { return sim::DescribeDocument(host.document) == before; }

    // The host contract held: no broken promise, never two edits at once.
    void ExpectContractKept() const {
        EXPECT_EQ(host.BreachReport(), "") << host.journal.Describe();
        EXPECT_LE(host.maxOpenEdits(), 1);
    }
};

struct CommandTest : ::testing::Test, CommandRig {
    void TearDown() override { ExpectContractKept(); }
};
