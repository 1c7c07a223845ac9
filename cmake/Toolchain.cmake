# Compiler speed-ups: ccache when present, a fast linker, warnings on.
find_program(POBI_CCACHE ccache)
# A launcher given on the command line (none, or a timing wrapper) wins.
if(POBI_CCACHE AND NOT DEFINED CACHE{CMAKE_CXX_COMPILER_LAUNCHER})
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
# Options structs are filled by designated initialisers that name only what differs from the
# defaults; an omitted member is value-initialised, which is what they mean.
add_compile_options(-Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 gives a coroutine's frame the linkage of a type with external linkage, so any coroutine
  # holding a file-local type is reported, though a frame never leaves its file.
  add_compile_options(-Wno-subobject-linkage)
  # GCC 12 at -O1 and above reports moves of std::optional members inside the standard library's
  # sorts as reads of uninitialised memory.
  add_compile_options(-Wno-maybe-uninitialized)
endif()
