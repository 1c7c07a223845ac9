# Fails when an include runs upwards. Layers, top down: app/root (the composition root, the only
# folder that assembles features), app/features, app/core, platform. A layer includes only the
# layers below it. Run as: cmake -DROOT=<checkout> -P CheckCoreIncludes.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "ROOT is not set")
endif()
# <folder> : <prefixes it must not include>
set(rules
  "app/core:app/features/|app/root/"
  "app/features:app/root/"
  "platform:app/")
set(found "")
foreach(rule ${rules})
  string(REPLACE ":" ";" parts "${rule}")
  list(GET parts 0 dir)
  list(GET parts 1 banned)
  string(REPLACE "|" ";" banned "${banned}")
  file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/${dir}/*.h ${ROOT}/${dir}/*.cpp ${ROOT}/${dir}/*.inc)
  foreach(rel ${sources})
    foreach(prefix ${banned})
      file(STRINGS ${ROOT}/${rel} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]${prefix}")
      foreach(line ${lines})
        string(STRIP "${line}" line)
        list(APPEND found "${rel}: ${line}")
      endforeach()
    endforeach()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n  " text)
  message(FATAL_ERROR "an include runs upwards (app/root > app/features > app/core > platform; register "
                      "what a lower layer needs through a hook it defines, or move the type down):\n  ${text}")
endif()
message(STATUS "includes run one way: app/root > app/features > app/core > platform")
