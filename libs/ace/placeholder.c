/* Stand-in ACE library: nothing is exported yet. */
int unace_placeholder_marker;
