# cmake -DOUTPUT=file -DINPUTS="a;b;c" -P concatenate.cmake: the inputs, one after another.
file(WRITE ${OUTPUT} "")
foreach(input ${INPUTS})
  if(NOT EXISTS ${input})
    message(FATAL_ERROR "${input} is missing: run scripts/setup.sh web")
  endif()
  file(READ ${input} text)
  file(APPEND ${OUTPUT} "${text}\n")
endforeach()
