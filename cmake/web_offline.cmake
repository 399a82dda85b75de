# Writes the site's service worker (SITE/sw.js) from TEMPLATE: the list of every file of the
# build and a version that is the hash of all of them, so that any change to any file is a
# new worker, which the browser installs beside the old one. Run after the site is complete;
# the file is rewritten only when its text changes.
file(GLOB_RECURSE files RELATIVE "${SITE}" "${SITE}/*")
list(REMOVE_ITEM files "sw.js")
list(SORT files)
set(sums "")
set(PEBBLERAGE_BUILD_FILES "  \"./\"")
foreach(f IN LISTS files)
  file(SHA256 "${SITE}/${f}" sum)
  string(APPEND sums "${f} ${sum}\n")
  string(APPEND PEBBLERAGE_BUILD_FILES ",\n  \"${f}\"")
endforeach()
string(SHA256 PEBBLERAGE_BUILD_VERSION "${sums}")
string(SUBSTRING "${PEBBLERAGE_BUILD_VERSION}" 0 16 PEBBLERAGE_BUILD_VERSION)
configure_file("${TEMPLATE}" "${SITE}/sw.js" @ONLY)
