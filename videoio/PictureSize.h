/* The size of a picture file, read from its header without decoding the picture, and the
   largest media the program opens. Plain C. */
#ifndef OMBRELIX_VIDEOIO_PICTURESIZE_H
#define OMBRELIX_VIDEOIO_PICTURESIZE_H

#ifdef __cplusplus
extern "C" {
#endif

/* The largest media opened: at most this many pixels a side, and at most this many pixels
   in all. Every frame of a media is held several times over (the picture, the frame being
   edited, the rendered frame, one mask bitmap per layer), so a larger one could not be
   worked on even where it could be read. */
#define MEDIA_MAX_SIDE 16384
#define MEDIA_MAX_PIXELS 256000000

/* What the video library returns for a video larger than that. */
#define MEDIA_ERROR_TOO_LARGE (-0x2147524C)

/* Non-zero when a picture or video of width x height pixels may be opened. */
int mediaSizeAllowed(int width, int height);

/* Reads the size from the header of a PNG, JPEG, BMP, GIF, TIFF, PNM (PBM, PGM, PPM, PAM),
   WebP or Sun raster file: 1 with *width and *height set; 0 for a file of another kind;
   -1 when the file cannot be read or its header is cut short or damaged. */
int pictureFileSize(const char* fileName, int* width, int* height);

#ifdef __cplusplus
}
#endif

#endif
