namespace platform {

// Linux has no system channel for debug strings: only the sink hears them.
void systemDebugString(const char*) {}

}  // namespace platform
