# The interface text catalogue: generated at build time from app/l10n/app_<lang>.json.
# Included by app/CMakeLists.txt after the App target exists.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_package(ICU REQUIRED COMPONENTS uc i18n)

set(POBI_L10N_DIR ${CMAKE_CURRENT_LIST_DIR})
set(POBI_L10N_OUT ${CMAKE_CURRENT_BINARY_DIR}/l10n_gen)
file(GLOB POBI_L10N_DATA CONFIGURE_DEPENDS ${POBI_L10N_DIR}/app_*.json)
set(POBI_L10N_HEADER ${POBI_L10N_OUT}/app/l10n/app_localizations.h)
set(POBI_L10N_TABLES ${POBI_L10N_OUT}/app_localizations_tables.cpp)

# The generator rewrites only files whose content changed, so a new text recompiles the tables
# alone; the stamp tells the build that the generator ran.
set(POBI_L10N_STAMP ${POBI_L10N_OUT}/generated.stamp)
add_custom_command(
  OUTPUT ${POBI_L10N_STAMP}
  BYPRODUCTS ${POBI_L10N_HEADER} ${POBI_L10N_TABLES}
  COMMAND ${Python3_EXECUTABLE} ${POBI_L10N_DIR}/gen_l10n.py --data ${POBI_L10N_DIR} --out ${POBI_L10N_OUT}
  COMMAND ${CMAKE_COMMAND} -E touch ${POBI_L10N_STAMP}
  DEPENDS ${POBI_L10N_DIR}/gen_l10n.py ${POBI_L10N_DATA}
  COMMENT "Generating AppLocalizations from app/l10n"
  VERBATIM)
add_custom_target(pobi_l10n_gen DEPENDS ${POBI_L10N_STAMP})

target_sources(App PRIVATE ${POBI_L10N_HEADER} ${POBI_L10N_TABLES})
# The tables are one large file of their own; keep them out of the unity batches.
set_source_files_properties(${POBI_L10N_TABLES} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON)
target_include_directories(App PUBLIC ${POBI_L10N_OUT})
target_link_libraries(App PRIVATE ICU::i18n ICU::uc)
add_dependencies(App pobi_l10n_gen)
