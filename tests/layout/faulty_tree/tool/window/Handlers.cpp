// Breaks the rule once, setting the stop request straight on the link; keeps it with the link's
// operations, among them names that begin like a member of its state.
void Handlers(Form& form) {
  form.Link.ClearStopRequest();
  if (form.Link.ProgramClosing()) return;
  form.Link.StopRequested = 1;
  const uint8_t* bytes = form.Link.ReadBytes();
  form.Link.ReadDataInto(bytes);
}
