# Helpers shared by every target of the project.

# Precompiled headers, built once and reused by every Qt target: the standard library, Qt, QCoro and
# the two platform headers nearly every source reaches (the provider library and the backend client).
set(POBI_PCH_HEADERS
  <algorithm> <functional> <memory> <optional> <string> <variant> <vector> <map> <unordered_map>
  <QObject> <QString> <QStringList> <QByteArray> <QVariant> <QDateTime> <QTimer> <QPointer>
  <QJsonObject> <QJsonArray> <QJsonDocument> <QJsonValue> <QHash> <QList> <QMap>
  <QWidget> <QCoroTask>
  "${PROJECT_SOURCE_DIR}/platform/state/provider.h" "${PROJECT_SOURCE_DIR}/platform/backend/backend_client.h")
set(POBI_PCH_LIBS Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network QCoro6::Core)
# The backend client's WebSockets and QCoro Network headers without their link: the desktop launcher
# reuses this header and must map nothing beyond the toolkit before its window shows.
set(POBI_PCH_INCLUDES $<TARGET_PROPERTY:Qt6::WebSockets,INTERFACE_INCLUDE_DIRECTORIES>
  $<TARGET_PROPERTY:QCoro6::Network,INTERFACE_INCLUDE_DIRECTORIES>)
add_library(pobi_pch STATIC ${CMAKE_CURRENT_LIST_DIR}/pch_anchor.cpp)
target_link_libraries(pobi_pch PUBLIC ${POBI_PCH_LIBS})
target_include_directories(pobi_pch SYSTEM PUBLIC ${POBI_PCH_INCLUDES})
target_include_directories(pobi_pch PUBLIC ${PROJECT_SOURCE_DIR})
target_precompile_headers(pobi_pch PUBLIC ${POBI_PCH_HEADERS})
set_target_properties(pobi_pch PROPERTIES UNITY_BUILD OFF)

# The same for test programs, with GoogleTest and Qt Test: every test unit parses them otherwise.
add_library(pobi_test_pch STATIC ${CMAKE_CURRENT_LIST_DIR}/pch_anchor.cpp)
target_link_libraries(pobi_test_pch PUBLIC ${POBI_PCH_LIBS} GTest::gtest GTest::gmock)
# Qt Test's headers without its link: the link would define the build folder of this target, which
# differs from each test program's, and a precompiled header must agree on every macro it holds.
target_include_directories(pobi_test_pch SYSTEM PUBLIC $<TARGET_PROPERTY:Qt6::Test,INTERFACE_INCLUDE_DIRECTORIES>)
target_include_directories(pobi_test_pch SYSTEM PUBLIC ${POBI_PCH_INCLUDES})
target_include_directories(pobi_test_pch PUBLIC ${PROJECT_SOURCE_DIR})
target_precompile_headers(pobi_test_pch PUBLIC ${POBI_PCH_HEADERS} <gtest/gtest.h> <gmock/gmock.h> <QTest> <QSignalSpy>)
set_target_properties(pobi_test_pch PROPERTIES UNITY_BUILD OFF)

# pobi_qt_target(<target>): reuse the shared precompiled header (the test programs' own for a test).
function(pobi_qt_target tgt)
  get_target_property(is_test ${tgt} POBI_TEST)
  if(is_test)
    target_precompile_headers(${tgt} REUSE_FROM pobi_test_pch)
    target_link_libraries(${tgt} PRIVATE pobi_test_pch)
  else()
    target_precompile_headers(${tgt} REUSE_FROM pobi_pch)
    target_link_libraries(${tgt} PRIVATE pobi_pch)
  endif()
endfunction()

# The test run's own local backend (scripts/backend's POBI_LOCAL_DIR): apart from the demo backend
# of scripts/run, in the checkout's .local/, which tests leave alone.
set(POBI_TEST_BACKEND_DIR ${CMAKE_BINARY_DIR}/test-backend)

# pobi_test(<name> LABEL <label> SOURCES ... LIBS ... [FIXTURE <fixture>] [SERIAL])
# One GoogleTest binary per area, its cases registered with CTest. SERIAL cases run with no other
# test beside them (they stop and start what the others share).
function(pobi_test name)
  cmake_parse_arguments(T "SERIAL" "LABEL;FIXTURE;TIMEOUT;LOCK" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES POBI_TEST ON)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  # EXPECT_THROW(read(...)) discards what the call returns on purpose.
  target_compile_options(${name} PRIVATE -Wno-unused-result)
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
  if(T_LOCK)
    list(APPEND props RESOURCE_LOCK ${T_LOCK})
  endif()
  # The environment goes through the launcher: discovery runs the binary too, and a list-valued
  # ENVIRONMENT would be split apart by the discovered tests' property list.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
    "env;QT_QPA_PLATFORM=offscreen;POBI_SOURCE_DIR=${PROJECT_SOURCE_DIR};POBI_LOCAL_DIR=${POBI_TEST_BACKEND_DIR};${T_ENV}")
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

# moc runs only for targets whose own sources declare Q_OBJECT, Q_GADGET or Q_NAMESPACE: with moc on,
# a target's moc step waits for every library it links, which serialises the build. Decided for every
# target of the tree once it has all been read, so targets added anywhere follow the rule. A source of
# a target without moc that declares one later stops the build with a note, and the next build
# configures again and turns moc on for it.
set(POBI_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

function(pobi_collect_targets out dir)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    pobi_collect_targets(below ${sub})
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The files moc would read for a target: its sources and the headers beside them with the same name.
function(pobi_moc_candidates out tgt)
  get_target_property(srcs ${tgt} SOURCES)
  get_target_property(dir ${tgt} SOURCE_DIR)
  set(files)
  foreach(s ${srcs})
    if(s MATCHES "^\\$<")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE abs)
    if(NOT EXISTS ${abs} OR NOT abs MATCHES "\\.(cpp|cxx|cc|h|hpp|hh)$")
      continue()
    endif()
    list(APPEND files ${abs})
    if(abs MATCHES "\\.(cpp|cxx|cc)$")
      string(REGEX REPLACE "\\.(cpp|cxx|cc)$" "" stem ${abs})
      foreach(ext h hpp hh)
        if(EXISTS ${stem}.${ext})
          list(APPEND files ${stem}.${ext})
        endif()
      endforeach()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

function(pobi_decide_moc)
  set(state ${CMAKE_BINARY_DIR}/pobi_moc)
  set(rescan ${state}/rescan.txt)
  if(NOT EXISTS ${rescan})
    file(WRITE ${rescan} "")
  endif()
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${rescan})
  pobi_collect_targets(targets ${PROJECT_SOURCE_DIR})
  set(watched)
  set(listing "")
  set(plain)
  foreach(tgt ${targets})
    get_target_property(type ${tgt} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    pobi_moc_candidates(files ${tgt})
    set(needs OFF)
    foreach(f ${files})
      file(STRINGS ${f} hit REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
      if(hit)
        set(needs ON)
        break()
      endif()
    endforeach()
    if(needs)
      set_target_properties(${tgt} PROPERTIES AUTOMOC ON AUTOGEN_ORIGIN_DEPENDS OFF)
    elseif(files)
      set_target_properties(${tgt} PROPERTIES AUTOMOC OFF)
      list(APPEND watched ${files})
      list(APPEND plain ${tgt})
      foreach(f ${files})
        string(APPEND listing "${tgt}|${f}\n")
      endforeach()
    endif()
  endforeach()
  if(NOT plain)
    return()
  endif()
  file(WRITE ${state}/plain_sources.txt "${listing}")
  add_custom_command(OUTPUT ${state}/checked.stamp
    COMMAND ${CMAKE_COMMAND} -DLISTING=${state}/plain_sources.txt -DSTAMP=${state}/checked.stamp -DRESCAN=${rescan}
            -P ${POBI_CMAKE_DIR}/PobiMocGuard.cmake
    DEPENDS ${watched} ${POBI_CMAKE_DIR}/PobiMocGuard.cmake
    COMMENT "Checking that targets without moc still need none" VERBATIM)
  add_custom_target(pobi_moc_guard DEPENDS ${state}/checked.stamp)
  foreach(tgt ${plain})
    add_dependencies(${tgt} pobi_moc_guard)
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL pobi_decide_moc)
