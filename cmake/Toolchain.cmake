# Compiler speed-ups: ccache when present, a fast linker, warnings on.
find_program(POBI_CCACHE ccache)
if(POBI_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${POBI_CCACHE})
endif()

find_program(POBI_MOLD mold)
find_program(POBI_LLD ld.lld)
if(POBI_MOLD)
  # Page-aligned segments: this mold can start the read-only-after-relocation range inside a page
  # that no segment maps (a thread-local at the end of the code), and such a binary does not load.
  add_link_options(-fuse-ld=mold -Wl,-z,separate-loadable-segments)
elseif(POBI_LLD)
  add_link_options(-fuse-ld=lld)
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
