# Writes the large seed inputs of the fuzz runs (100 KB to 1 MB) and an empty
# working corpus folder per target. Run as: cmake -DPAGES=<folder>
# -DOUT=<folder> -DTARGETS=<a;b;...> -P LargeSeeds.cmake
file(REMOVE_RECURSE "${OUT}/seeds" "${OUT}/work")
file(MAKE_DIRECTORY "${OUT}/seeds")
string(REPLACE "," ";" TARGETS "${TARGETS}")
foreach(target ${TARGETS})
  file(MAKE_DIRECTORY "${OUT}/work/${target}")
endforeach()

# Real pages grown past the sizes the readers meet every day: repeated whole
# and cut off in the middle of the last copy (an unclosed page). A few pages
# are enough: every seed is run once before the fuzzing starts.
file(GLOB_RECURSE pages "${PAGES}/*")
list(SORT pages)
set(sizes 102400 400000 1000000)
set(index 0)
set(seen 0)
foreach(page ${pages})
  # Every third page, so that each kind of page is among them.
  math(EXPR pick "${seen} % 3")
  math(EXPR seen "${seen} + 1")
  if(NOT pick EQUAL 0)
    continue()
  endif()
  file(READ "${page}" text)
  string(LENGTH "${text}" length)
  if(length EQUAL 0)
    continue()
  endif()
  math(EXPR which "${index} % 3")
  list(GET sizes ${which} target_size)
  math(EXPR copies "${target_size} / ${length} + 1")
  string(REPEAT "${text}" ${copies} grown)
  string(SUBSTRING "${grown}" 0 ${target_size} grown)
  file(WRITE "${OUT}/seeds/page${index}_${target_size}" "${grown}")
  math(EXPR index "${index} + 1")
endforeach()

# Shapes that cost a reader most: many unclosed elements, one endless line,
# deep nesting, a value that never ends, and INI text with huge lines.
string(REPEAT "<div class=\"x\"><span>" 40000 unclosed)
file(WRITE "${OUT}/seeds/unclosed" "<html><body>${unclosed}")
string(REPEAT "A" 1000000 line)
file(WRITE "${OUT}/seeds/one_line" "${line}")
string(REPEAT "<b>" 100000 open)
string(REPEAT "</b>" 100000 close)
file(WRITE "${OUT}/seeds/nested" "${open}US $1.00${close}")
string(REPEAT "9" 500000 digits)
file(WRITE "${OUT}/seeds/endless_value" "<span id=\"prcIsum\">US $${digits}")
string(REPEAT "key=${line}\n" 1 ini)
file(WRITE "${OUT}/seeds/ini" "[Section]\n${ini}[Other]\nx=1\n")
