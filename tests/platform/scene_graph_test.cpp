#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "platform/scene_graph.h"

namespace velko::platform {
namespace {

TEST(SceneGraph, SoftwareRasterisersAreKnownByTheirRendererNames) {
    struct Case {
        std::string_view renderer;
        bool software;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa DRI swrast", true},
        {"Google SwiftShader", true},
        {"Microsoft Basic Render Driver", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_software_gl_renderer(c.renderer), c.software) << c.renderer;
}

TEST(SceneGraph, TheVariableForcesEitherWayAndOtherwiseTheRendererDecides) {
    struct Case {
        std::optional<std::string_view> forced;
        std::optional<std::string_view> renderer;
        SceneGraph graph;
        std::string_view reason_part;
    };
    const Case cases[] = {
        {std::nullopt, "llvmpipe (LLVM 15.0.6, 256 bits)", SceneGraph::software, "llvmpipe"},
        {std::nullopt, "NVIDIA GeForce RTX 3060/PCIe/SSE2", SceneGraph::gl, "NVIDIA"},
        // Without any OpenGL context the GL path cannot draw at all.
        {std::nullopt, std::nullopt, SceneGraph::software, "OpenGL"},
        {"gl", "llvmpipe", SceneGraph::gl, "VELKO_SCENE_GRAPH=gl"},
        {" OpenGL ", "llvmpipe", SceneGraph::gl, "VELKO_SCENE_GRAPH=OpenGL"},
        {"Software", "NVIDIA GeForce RTX 3060", SceneGraph::software, "VELKO_SCENE_GRAPH=Software"},
        {"", "NVIDIA GeForce RTX 3060", SceneGraph::gl, "NVIDIA"},
        {"vulkan", "llvmpipe", SceneGraph::software, "VELKO_SCENE_GRAPH=vulkan 无效"},
    };
    for (const auto& c : cases) {
        SceneGraphChoice choice = choose_scene_graph(c.forced, c.renderer);
        EXPECT_EQ(choice.graph, c.graph) << c.forced.value_or("(unset)") << " / " << c.renderer.value_or("(none)");
        EXPECT_NE(choice.reason.find(c.reason_part), std::string::npos) << choice.reason;
    }
}

TEST(SceneGraph, OneLogLineNamesTheChoiceAndWhy) {
    EXPECT_EQ(scene_graph_log_line({SceneGraph::software, "why"}), "[界面] 场景图: software (why)");
    EXPECT_EQ(scene_graph_log_line({SceneGraph::gl, "why"}), "[界面] 场景图: gl (why)");
    // A renderer name never breaks the line in two.
    EXPECT_EQ(choose_scene_graph(std::nullopt, "a\nb").reason.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace velko::platform
