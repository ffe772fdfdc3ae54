# SPDX-License-Identifier: GPL-3.0-or-later
# The sanitizers apply to every target of the build, so that the core library and
# the tests that drive it are instrumented alike.
if(VARNEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

# ThreadSanitizer, for the threads of the parallel export and of many-file runs;
# it cannot be combined with AddressSanitizer.
option(VARNEL_TSAN "Build with ThreadSanitizer" OFF)
if(VARNEL_TSAN)
  if(VARNEL_SANITIZE)
    message(FATAL_ERROR "VARNEL_TSAN and VARNEL_SANITIZE exclude each other")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=thread)
endif()
