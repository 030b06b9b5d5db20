target_sources(velmora-platform PRIVATE
)
