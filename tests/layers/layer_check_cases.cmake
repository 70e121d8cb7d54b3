# The layer check (cmake/check_layers.cmake) on small trees made here: a base
# tree that keeps to the layers, and that tree with one fault added per case.
#   cmake -DCASE=<name> -DWORK=<scratch folder> -P layer_check_cases.cmake
cmake_minimum_required(VERSION 3.25)
set(checker ${CMAKE_CURRENT_LIST_DIR}/../../cmake/check_layers.cmake)
set(root ${WORK}/${CASE})
file(REMOVE_RECURSE ${root})

function(put path text)
  file(WRITE ${root}/${path} "${text}\n")
endfunction()

# Downward includes, direct and through another module's links (physics
# reaches core through geometry), a module's own headers, library headers,
# a commented-out include and a nested folder.
put(engine/core/log.h "#pragma once\n#include <string>")
put(engine/geometry/mesh.h "#pragma once\n#include \"engine/core/log.h\"")
put(engine/physics/body.h "#pragma once\n#include \"engine/geometry/mesh.h\"")
put(engine/physics/body.cpp "#include \"engine/physics/body.h\"\n#include \"engine/core/log.h\"\n#include <btBulletDynamicsCommon.h>")
put(engine/nav/agent.cpp "#include \"engine/geometry/mesh.h\"")
put(engine/render/draw.h "#pragma once\n  #  include \"engine/geometry/mesh.h\"")
put(engine/render/demo/demo.cpp "#include \"engine/render/draw.h\"")
put(engine/ui/widget.cpp "#include \"engine/render/draw.h\"\n// #include \"engine/ui/../render/draw.h\" once")
set(links
    "geometry_lib geometry core_lib core"
    "physics_lib physics geometry_lib geometry"
    "nav_lib nav geometry_lib geometry"
    "render_lib render geometry_lib geometry"
    "ui_lib ui render_lib render")

# Each fault: what it adds, and the refusal it must give.
if(CASE STREQUAL "ok")
  set(expect "")
elseif(CASE STREQUAL "include_up")
  put(engine/physics/up.cpp "#include \"engine/render/draw.h\"")
  set(expect "engine/physics/up.cpp: #include \"engine/render/draw.h\": render is above physics")
elseif(CASE STREQUAL "include_sideways")
  put(engine/audio/sound.h "#pragma once")
  put(engine/anim/clip.cpp "#include <vector>\n#include \"engine/audio/sound.h\"")
  set(expect "engine/anim/clip.cpp: #include \"engine/audio/sound.h\": anim and audio are on the same level")
elseif(CASE STREQUAL "include_unlinked")
  put(engine/data/scene.h "#pragma once")
  put(engine/render/load.cpp "#include \"engine/data/scene.h\"")
  set(expect "engine/render includes engine/data but no target of render links one of data")
elseif(CASE STREQUAL "include_unknown_module")
  put(engine/ui/gadget.cpp "#include \"engine/gadgets/knob.h\"")
  set(expect "'gadgets' is not an engine module")
elseif(CASE STREQUAL "include_game")
  put(engine/core/hub_use.cpp "#include \"game/core/hub.h\"")
  set(expect "engine/core/hub_use.cpp: #include \"game/core/hub.h\": the engine never includes game/")
elseif(CASE STREQUAL "include_relative")
  put(engine/ui/climb.cpp "#include \"../render/draw.h\"")
  set(expect "engine/ui/climb.cpp: #include \"../render/draw.h\": name engine headers from the top")
elseif(CASE STREQUAL "unknown_module")
  put(engine/widgets/knob.h "#pragma once")
  set(expect "engine/widgets: a module the layer list (cmake/layers.cmake) does not name")
elseif(CASE STREQUAL "link_up")
  list(APPEND links "physics_lib physics render_lib render")
  set(expect "physics_lib (engine/physics) links render_lib (engine/render): render is above physics")
elseif(CASE STREQUAL "include_nav_physics")
  # The navigation reads the static geometry through core, never from physics.
  put(engine/nav/walls.cpp "#include \"engine/physics/body.h\"")
  set(expect "engine/nav/walls.cpp: #include \"engine/physics/body.h\": nav and physics are on the same level")
elseif(CASE STREQUAL "link_nav_physics")
  list(APPEND links "nav_lib nav physics_lib physics")
  set(expect "nav_lib (engine/nav) links physics_lib (engine/physics): nav and physics are on the same level")
elseif(CASE STREQUAL "link_sideways")
  list(APPEND links "input_lib input audio_lib audio")
  set(expect "input_lib (engine/input) links audio_lib (engine/audio): input and audio are on the same level")
else()
  message(FATAL_ERROR "no case '${CASE}'")
endif()

list(JOIN links "\n" text)
file(WRITE ${root}/links.txt "# made by layer_check_cases.cmake\n${text}\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -DLINKS=${root}/links.txt -P ${checker}
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(said "${out}${err}")
if(expect STREQUAL "")
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "the check refused a tree that keeps to the layers:\n${said}")
  endif()
else()
  # Exactly the one fault, and a failing exit.
  string(FIND "${said}" "${expect}" at)
  string(FIND "${said}" "refused: 1\n" once)
  if(code EQUAL 0 OR at EQUAL -1 OR once EQUAL -1)
    message(FATAL_ERROR "expected exactly this refusal and a failure:\n  ${expect}\nexit ${code}, said:\n${said}")
  endif()
endif()
