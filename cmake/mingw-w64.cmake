# Cross-builds vexa.exe for 64-bit Windows with mingw-w64 (the posix thread model, so std::thread
# and std::mutex work), linked statically so the program needs no DLL beside it. The tests run
# under wine when it is there.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Debian's wine64 lives outside PATH; VEXA_WINE names another.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  if(DEFINED ENV{VEXA_WINE})
    set(CMAKE_CROSSCOMPILING_EMULATOR $ENV{VEXA_WINE})
  elseif(EXISTS /usr/lib/wine/wine64)
    set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
  else()
    find_program(VEXA_WINE_PROGRAM NAMES wine64 wine)
    if(VEXA_WINE_PROGRAM)
      set(CMAKE_CROSSCOMPILING_EMULATOR ${VEXA_WINE_PROGRAM})
    endif()
  endif()
endif()
