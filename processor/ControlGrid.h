#pragma once

// Cuts a host block into pieces that end on the boundaries of the control-block grid.
// `phase` is read live: the piece callback is what advances it.
template <typename PieceFn>
void forEachControlPiece (const int& phase, int numSamples, int blockSize, PieceFn&& piece)
{
    for (int start = 0; start < numSamples;)
    {
        const int length = numSamples - start < blockSize - phase ? numSamples - start : blockSize - phase;
        piece (start, length);
        start += length;
    }
}
