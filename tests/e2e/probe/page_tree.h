// The viewer's entry point, built with a test page in place of the viewer's:
// main.cpp includes "page_tree.h" and calls pageTree(), which here comes from
// the tree named by PROBE_TREE_HEADER.
#pragma once

#include PROBE_TREE_HEADER
