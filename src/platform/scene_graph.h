// Which scene graph draws the windows: Qt's OpenGL path, or its software renderer where OpenGL itself is a
// software rasteriser. Composited in software through Mesa, the OpenGL path spends most of a start drawing
// and keeps a core busy under an animation; the software renderer draws the same pixels for far less.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velko::platform {

enum class SceneGraph { gl, software };

struct SceneGraphChoice {
    SceneGraph graph = SceneGraph::gl;
    std::string reason;  // for the one log line that says what was chosen and why
};

// The environment variable that forces the choice: "software" or "gl".
inline constexpr const char* scene_graph_variable = "VELKO_SCENE_GRAPH";

// True for the renderer names of the software rasterisers (Mesa's llvmpipe, softpipe and swrast,
// SwiftShader, Microsoft's basic renderer).
bool is_software_gl_renderer(std::string_view renderer);

// "software", or "gl" (also "opengl"), in any letter case and with blanks around it; none otherwise.
std::optional<SceneGraph> parse_scene_graph(std::string_view value);

// forced: the variable's value, when set; renderer: the GL_RENDERER text of the shared OpenGL context, or
// none when no OpenGL context could be made current.
SceneGraphChoice choose_scene_graph(std::optional<std::string_view> forced, std::optional<std::string_view> renderer);

// "[界面] 场景图: software（…）"
std::string scene_graph_log_line(const SceneGraphChoice& choice);

}  // namespace velko::platform
