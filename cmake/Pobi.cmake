# Helpers shared by every target of the project.

# Precompiled Qt and standard headers, built once and reused by every Qt target.
add_library(pobi_pch STATIC ${CMAKE_CURRENT_LIST_DIR}/pch_anchor.cpp)
target_link_libraries(pobi_pch PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network QCoro6::Core)
target_precompile_headers(pobi_pch PUBLIC
  <algorithm> <functional> <memory> <optional> <string> <variant> <vector> <map> <unordered_map>
  <QObject> <QString> <QStringList> <QByteArray> <QVariant> <QDateTime> <QTimer> <QPointer>
  <QJsonObject> <QJsonArray> <QJsonDocument> <QJsonValue> <QHash> <QList> <QMap>
  <QWidget> <QCoroTask>)
set_target_properties(pobi_pch PROPERTIES UNITY_BUILD OFF)

# pobi_qt_target(<target>): reuse the shared precompiled header.
function(pobi_qt_target tgt)
  target_precompile_headers(${tgt} REUSE_FROM pobi_pch)
  target_link_libraries(${tgt} PRIVATE pobi_pch)
endfunction()

# pobi_test(<name> LABEL <label> SOURCES ... LIBS ... [FIXTURE <fixture>] [SERIAL])
# One GoogleTest binary per area, its cases registered with CTest. SERIAL cases run with no other
# test beside them (they stop and start what the others share).
function(pobi_test name)
  cmake_parse_arguments(T "SERIAL" "LABEL;FIXTURE;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(props LABELS ${T_LABEL})
  if(T_FIXTURE)
    list(APPEND props FIXTURES_REQUIRED ${T_FIXTURE})
  endif()
  if(T_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  # The environment goes through the launcher: discovery runs the binary too, and a list-valued
  # ENVIRONMENT would be split apart by the discovered tests' property list.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
    "env;QT_QPA_PLATFORM=offscreen;POBI_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ${props} TIMEOUT ${T_TIMEOUT})
endfunction()

# Add every immediate subfolder of the current directory that carries a CMakeLists.txt.
function(pobi_add_subdirs)
  file(GLOB entries LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT entries)
  foreach(e ${entries})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${e} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${e}/CMakeLists.txt)
      add_subdirectory(${e})
    endif()
  endforeach()
endfunction()
