// Breaks the rule through a pointer to the link; keeps it with another object's member of the
// same name.
void Frame::Close() {
  Link->PageData[0] = 0;
  Other.ReplyReady = 1;
}
