# Compiler speed-ups: ccache when present, a fast linker, warnings on.
find_program(POBI_CCACHE ccache)
if(POBI_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${POBI_CCACHE})
endif()

find_program(POBI_MOLD mold)
find_program(POBI_LLD ld.lld)
if(POBI_MOLD)
  # mold 1.10 can start the read-only-after-relocation range at the wrong file offset when a binary's
  # thread-local data is all zero and sits at a page edge; the loader then refuses to start it.
  # Page-aligned segments keep that range where it belongs.
  add_link_options(-fuse-ld=mold -Wl,-z,separate-loadable-segments)
elseif(POBI_LLD)
  add_link_options(-fuse-ld=lld)
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
