# Warning flags for korfit's own targets (never for third-party code).
add_library(korfit_warnings INTERFACE)
if(MSVC)
    target_compile_options(korfit_warnings INTERFACE /W4 $<$<BOOL:${KORFIT_WERROR}>:/WX>)
else()
    target_compile_options(korfit_warnings INTERFACE
        -Wall -Wextra -Wpedantic -Wshadow -Wcast-align -Wformat=2
        $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>
        $<$<BOOL:${KORFIT_WERROR}>:-Werror>)
endif()
