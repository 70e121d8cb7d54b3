# The engine's layers, in one place: a module may include and link only the
# modules on a lower level (and itself), never one on its own level or above.
# Lowest first. game/ and app/ sit above all of them and may use any.
set(NH_LAYERS
    "core"
    "geometry data prefs platform services"
    "physics nav anim audio input"
    "render"
    "ui")

# Sideways dependencies that are allowed, as FROM:TO, each with its reason.
# None: modules on one level talk through core (drawing poses, particles and
# the static geometry the navigation mesh is built from are published there).
set(NH_LAYER_EXCEPTIONS "")

# Functions shared by the configure-time check (CMakeLists.txt) and the
# script cmake/check_layers.cmake; each appends what it finds wrong to the
# list named by `errors`, one message an entry.

# Level of `module` (0 for core), or -1 when the list does not name it.
function(nh_layer_level module out)
  set(level 0)
  foreach(row IN LISTS NH_LAYERS)
    string(REPLACE " " ";" names "${row}")
    if(module IN_LIST names)
      set(${out} ${level} PARENT_SCOPE)
      return()
    endif()
    math(EXPR level "${level} + 1")
  endforeach()
  set(${out} -1 PARENT_SCOPE)
endfunction()

# Why `from` may not use `to`, or "" when it may.
function(nh_layer_refusal from to out)
  set(${out} "" PARENT_SCOPE)
  if(from STREQUAL to OR "${from}:${to}" IN_LIST NH_LAYER_EXCEPTIONS)
    return()
  endif()
  nh_layer_level(${from} lf)
  nh_layer_level(${to} lt)
  if(lf EQUAL -1)
    return()  # the module itself is reported as unknown
  elseif(lt EQUAL -1)
    set(${out} "'${to}' is not an engine module in the layer list (cmake/layers.cmake)" PARENT_SCOPE)
  elseif(lt EQUAL lf)
    set(${out} "${from} and ${to} are on the same level (sideways)" PARENT_SCOPE)
  elseif(lt GREATER lf)
    set(${out} "${to} is above ${from} (level ${lt} over ${lf})" PARENT_SCOPE)
  endif()
endfunction()

# Every folder of `engine_dir` with sources must be a module of the list.
function(nh_layers_check_modules engine_dir errors)
  set(found ${${errors}})
  file(GLOB entries LIST_DIRECTORIES true RELATIVE ${engine_dir} ${engine_dir}/*)
  foreach(module IN LISTS entries)
    if(IS_DIRECTORY ${engine_dir}/${module})
      nh_layer_level(${module} level)
      if(level EQUAL -1)
        list(APPEND found "engine/${module}: a module the layer list (cmake/layers.cmake) does not name")
      endif()
    endif()
  endforeach()
  set(${errors} ${found} PARENT_SCOPE)
endfunction()

# Includes in the sources of every module of `engine_dir`. `edges` gets
# FROM:TO for each module a module includes (checked against the links
# later).
function(nh_layers_check_includes engine_dir edges errors)
  set(found ${${errors}})
  set(seen "")
  file(GLOB_RECURSE sources RELATIVE ${engine_dir} ${engine_dir}/*.h ${engine_dir}/*.hpp ${engine_dir}/*.cpp
       ${engine_dir}/*.cc ${engine_dir}/*.inl)
  list(SORT sources)
  foreach(source IN LISTS sources)
    string(REGEX MATCH "^[^/]+" from "${source}")
    if(from STREQUAL source)
      continue()  # a file at the top of engine/ belongs to no module
    endif()
    file(STRINGS ${engine_dir}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "[<\"]([^>\"]*)[>\"]" _ "${line}")
      set(path "${CMAKE_MATCH_1}")
      string(STRIP "${line}" shown)
      set(where "engine/${source}: ${shown}")
      if(path MATCHES "^engine/([^/]+)/")
        set(to ${CMAKE_MATCH_1})
        nh_layer_refusal(${from} ${to} why)
        if(why)
          list(APPEND found "${where}: ${why}")
        elseif(NOT from STREQUAL to)
          list(APPEND seen "${from}:${to}")
        endif()
      elseif(path MATCHES "^(game|app|tests|bench|scripts)/")
        list(APPEND found "${where}: the engine never includes ${CMAKE_MATCH_1}/")
      elseif(path MATCHES "(^|/)\\.\\./")
        list(APPEND found "${where}: name engine headers from the top (engine/<module>/...)")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES seen)
  set(${edges} ${seen} PARENT_SCOPE)
  set(${errors} ${found} PARENT_SCOPE)
endfunction()

# `links`: one "TARGET MODULE LINKED_TARGET LINKED_MODULE" an entry, for
# every engine target's link to another engine target. Each link must point
# down, and every module a module includes must be reachable through its
# targets' links (an include is not a dependency CMake knows of otherwise).
function(nh_layers_check_links links include_edges errors)
  set(found ${${errors}})
  set(targets "")
  foreach(link IN LISTS links)
    string(REPLACE " " ";" f "${link}")
    list(GET f 0 t)
    list(GET f 1 tm)
    list(GET f 2 d)
    list(GET f 3 dm)
    nh_layer_refusal(${tm} ${dm} why)
    if(why)
      list(APPEND found "${t} (engine/${tm}) links ${d} (engine/${dm}): ${why}")
    endif()
    list(APPEND nh_links_of_${t} ${d})
    set(nh_module_of_${t} ${tm})
    set(nh_module_of_${d} ${dm})
    list(APPEND targets ${t} ${d})
  endforeach()
  list(REMOVE_DUPLICATES targets)
  foreach(edge IN LISTS include_edges)
    string(REPLACE ":" ";" pair "${edge}")
    list(GET pair 0 from)
    list(GET pair 1 to)
    # Every module reached from the targets of `from`, breadth first.
    set(queue "")
    foreach(t IN LISTS targets)
      if(nh_module_of_${t} STREQUAL from)
        list(APPEND queue ${t})
      endif()
    endforeach()
    set(visited ${queue})
    set(reached FALSE)
    while(queue AND NOT reached)
      list(POP_FRONT queue t)
      if(nh_module_of_${t} STREQUAL to)
        set(reached TRUE)
      endif()
      foreach(d IN LISTS nh_links_of_${t})
        if(NOT d IN_LIST visited)
          list(APPEND visited ${d})
          list(APPEND queue ${d})
        endif()
      endforeach()
    endwhile()
    if(NOT reached)
      list(APPEND found "engine/${from} includes engine/${to} but no target of ${from} links one of ${to}")
    endif()
  endforeach()
  set(${errors} ${found} PARENT_SCOPE)
endfunction()

# Links of the engine's targets, in the form nh_layers_check_links reads:
# every target made under engine/<module>/ and each engine target it links.
function(nh_layers_collect_links engine_dir out)
  set(targets "")
  file(GLOB dirs LIST_DIRECTORIES true ${engine_dir}/*)
  while(dirs)
    list(POP_FRONT dirs dir)
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
      get_property(made DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
      get_property(subs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
      list(APPEND targets ${made})
      list(APPEND dirs ${subs})
    endif()
  endwhile()
  set(links "")
  foreach(t IN LISTS targets)
    get_target_property(dir ${t} SOURCE_DIR)
    file(RELATIVE_PATH rel ${engine_dir} ${dir})
    string(REGEX MATCH "^[^/]+" tm "${rel}")
    get_target_property(deps ${t} LINK_LIBRARIES)
    if(NOT deps)
      continue()
    endif()
    foreach(d IN LISTS deps)
      if(d IN_LIST targets)
        get_target_property(ddir ${d} SOURCE_DIR)
        file(RELATIVE_PATH drel ${engine_dir} ${ddir})
        string(REGEX MATCH "^[^/]+" dm "${drel}")
        list(APPEND links "${t} ${tm} ${d} ${dm}")
      endif()
    endforeach()
  endforeach()
  set(${out} ${links} PARENT_SCOPE)
endfunction()

# All of the above on one tree; `links` as nh_layers_check_links reads them.
function(nh_layers_check_tree engine_dir links errors)
  set(found "")
  nh_layers_check_modules(${engine_dir} found)
  nh_layers_check_includes(${engine_dir} edges found)
  nh_layers_check_links("${links}" "${edges}" found)
  set(${errors} ${found} PARENT_SCOPE)
endfunction()

# The message for a list of faults (empty when there are none).
function(nh_layers_report errors out)
  list(LENGTH errors n)
  list(JOIN errors "\n  " text)
  set(${out} "engine modules depend downward only (cmake/layers.cmake); refused: ${n}\n  ${text}" PARENT_SCOPE)
endfunction()

# At configure time: the engine's links go to <build>/engine_links.txt (the
# test engine_layers checks the tree against them again), and a fault stops
# the configure.
function(nh_layers_configure_check)
  set(engine_dir ${PROJECT_SOURCE_DIR}/engine)
  nh_layers_collect_links(${engine_dir} links)
  list(JOIN links "\n" text)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/engine_links.txt CONTENT "${text}\n")
  nh_layers_check_tree(${engine_dir} "${links}" errors)
  if(errors)
    nh_layers_report("${errors}" message)
    message(FATAL_ERROR "${message}")
  endif()
endfunction()
