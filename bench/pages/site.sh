# The benchmark's site, shared by run.sh and smoke.sh: a JScript and a VBScript page that create
# ZEMRA.FileUpload and call GetItemCount, and a static file of the same size.
# write_site DIR: writes the three files into DIR and prints the size every response must have.
write_site() {
  local site=$1 body i
  mkdir -p "$site"
  # The page writes 2000 bytes, and so does the static file: the difference is the page's own work.
  printf '%s' "<%@ LANGUAGE=\"JScript\" %><% var upload = Server.CreateObject('ZEMRA.FileUpload'); var n = upload.GetItemCount();
var line = 'items ' + n + ' '; while (line.length < 100) line += '.';
for (var i = 0; i < 20; i++) Response.Write(line); %>" > "$site/component.asp"
  printf '%s' "<%@ LANGUAGE=\"VBScript\" %><% Set upload = Server.CreateObject(\"ZEMRA.FileUpload\") : n = upload.GetItemCount()
line = \"items \" & n & \" \" : Do While Len(line) < 100 : line = line & \".\" : Loop
For i = 1 To 20 : Response.Write line : Next %>" > "$site/component_vb.asp"
  body=$(printf 'items 0 %.0s' 1; printf '.%.0s' $(seq 1 92))
  : > "$site/static.html"
  for i in $(seq 1 20); do printf '%s' "$body" >> "$site/static.html"; done
  stat -c %s "$site/static.html"
}
