// The library's resources are registered by the object library that qt_add_resources links
// into every user; this unit only gives the static library a source of its own.
namespace plm_art {
int ArtResourcesAnchor = 0;
}  // namespace plm_art
