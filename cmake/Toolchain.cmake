# Compiler speed-ups: ccache when present, a fast linker, warnings on.
find_program(POBI_CCACHE ccache)
if(POBI_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${POBI_CCACHE})
endif()

find_program(POBI_MOLD mold)
find_program(POBI_LLD ld.lld)
if(POBI_MOLD)
  # Whole pages per segment: with packed segments this mold can start the read-only-after-relocation
  # range on a page nothing maps, and the program then fails to load.
  add_link_options(-fuse-ld=mold -Wl,-z,separate-loadable-segments)
elseif(POBI_LLD)
  add_link_options(-fuse-ld=lld)
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
