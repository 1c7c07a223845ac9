# Compiler speed-ups: ccache when present, a fast linker, warnings on.
find_program(POBI_CCACHE ccache)
if(POBI_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${POBI_CCACHE})
endif()

find_program(POBI_MOLD mold)
find_program(POBI_LLD ld.lld)
if(POBI_MOLD)
  add_link_options(-fuse-ld=mold)
elseif(POBI_LLD)
  add_link_options(-fuse-ld=lld)
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
