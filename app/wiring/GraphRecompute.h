#pragma once

// The graph window's recomputation of its virtual sensor runs the data intake's update thread.
void RegisterGraphRecompute();
