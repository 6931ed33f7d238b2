# Whether main.cpp still holds the skeleton's placeholder results, into
# `var`: decided by the code, comments and blanks aside, so that a task
# filled in below its marked comment, which stays, is filled in all the
# same. Each place as the skeleton ships it, and no assignment to a result
# elsewhere.
function(feladat_placeholders file var)
  file(READ ${file} main_text)
  string(REGEX REPLACE "//[^\n]*" "" main_code "${main_text}")
  string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" main_code "${main_code}")
  string(REGEX REPLACE "[ \t\r\n]+" " " main_words "${main_code}")
  string(REGEX REPLACE " " "" main_code "${main_words}")
  set(result ON)
  foreach(place "std::cerr<<\"a:\";kiirSorszam(aI);"
                "std::cerr<<\"b:\";kiirSorszam(bMaxI);"
                "std::cerr<<\"c:\";std::cout<<boolToStr(cVanE)"
                "std::cerr<<\"d:\";dDb=n;for(inti=0;i<n;++i)dkI[i]=bek[i];std::cout<<dDb")
    string(FIND "${main_code}" "${place}" at)
    if(at EQUAL -1)
      set(result OFF)
    endif()
  endforeach()
  if(main_words MATCHES "(^|[^A-Za-z0-9_])(aI|bMaxI|cVanE) ?(=[^=]|[-+*/|&]=|\\+\\+|--)"
     OR main_words MATCHES "(\\+\\+|--) ?(aI|bMaxI|cVanE)([^A-Za-z0-9_]|$)")
    set(result OFF)
  endif()
  set(${var} ${result} PARENT_SCOPE)
endfunction()
