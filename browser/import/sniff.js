// What a file is, from its first bytes rather than its name or the type the system gives it:
// the kind ("video", "picture" or null) and, for video, the container and the codec named
// inside it, so that a codec the browser lacks can be named in the message.
"use strict";

const ZatSniff = (function () {
  function startsWith(bytes, text, at) {
    at = at || 0;
    for (let i = 0; i < text.length; ++i) if (bytes[at + i] !== text.charCodeAt(i)) return false;
    return true;
  }
  // The bytes as a string of one character a byte, made once for all the searches: the
  // string's own search is many times faster than a loop over a megabyte.
  const asText = new WeakMap();
  const latin1 = new TextDecoder("latin1");
  function find(bytes, text) {
    let whole = asText.get(bytes);
    if (whole === undefined) {
      whole = latin1.decode(bytes);
      asText.set(bytes, whole);
    }
    return whole.indexOf(text);
  }

  // Codec names as the containers spell them, and as a player knows them.
  const matroskaCodecs = [
    ["V_VP8", "VP8"], ["V_VP9", "VP9"], ["V_AV1", "AV1"], ["V_MPEG4/ISO/AVC", "H.264"],
    ["V_MPEGH/ISO/HEVC", "H.265 (HEVC)"], ["V_THEORA", "Theora"], ["V_MPEG4/ISO", "MPEG-4 Part 2"],
    ["V_PRORES", "ProRes"], ["V_MPEG2", "MPEG-2"], ["V_MS/VFW/FOURCC", "a Video for Windows codec"],
  ];
  const isoCodecs = [
    ["avc1", "H.264"], ["avc3", "H.264"], ["hvc1", "H.265 (HEVC)"], ["hev1", "H.265 (HEVC)"],
    ["av01", "AV1"], ["vp09", "VP9"], ["vp08", "VP8"], ["mp4v", "MPEG-4 Part 2"],
    ["apch", "ProRes"], ["apcn", "ProRes"], ["apcs", "ProRes"], ["apco", "ProRes"], ["ap4h", "ProRes"],
    ["dvh1", "Dolby Vision"], ["dvhe", "Dolby Vision"], ["jpeg", "Motion JPEG"], ["mjpa", "Motion JPEG"],
  ];

  function codecIn(bytes, table) {
    let best = null, bestAt = Infinity;
    for (const [tag, name] of table) {
      const at = find(bytes, tag);
      if (at >= 0 && at < bestAt) { best = name; bestAt = at; }
    }
    return best;
  }

  // {kind, container, codec}: kind is "video", "picture" or null (neither).
  function sniff(bytes) {
    if (startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a")) return {kind: "picture", type: "image/gif"};
    if (startsWith(bytes, "\x89PNG\r\n\x1a\n")) return {kind: "picture", type: "image/png"};
    if (bytes[0] === 0xff && bytes[1] === 0xd8 && bytes[2] === 0xff) return {kind: "picture", type: "image/jpeg"};
    if (startsWith(bytes, "RIFF") && startsWith(bytes, "WEBP", 8)) return {kind: "picture", type: "image/webp"};
    if (startsWith(bytes, "BM")) return {kind: "picture", type: "image/bmp"};
    if (startsWith(bytes, "ftyp", 4) && (startsWith(bytes, "avif", 8) || startsWith(bytes, "avis", 8)))
      return {kind: "picture", type: "image/avif"};
    if (bytes[0] === 0x1a && bytes[1] === 0x45 && bytes[2] === 0xdf && bytes[3] === 0xa3) {
      const webm = find(bytes, "webm") >= 0 && find(bytes, "webm") < 64;
      return {kind: "video", container: webm ? "WebM" : "Matroska", codec: codecIn(bytes, matroskaCodecs)};
    }
    if (startsWith(bytes, "ftyp", 4) || startsWith(bytes, "moov", 4) || startsWith(bytes, "mdat", 4) ||
        startsWith(bytes, "wide", 4) || startsWith(bytes, "free", 4)) {
      const mov = startsWith(bytes, "qt  ", 8);
      return {kind: "video", container: mov ? "QuickTime (MOV)" : "MP4", codec: codecIn(bytes, isoCodecs)};
    }
    if (startsWith(bytes, "OggS")) return {kind: "video", container: "Ogg", codec: find(bytes, "theora") >= 0 ? "Theora" : null};
    if (startsWith(bytes, "RIFF") && startsWith(bytes, "AVI ", 8)) return {kind: "video", container: "AVI", codec: null};
    return {kind: null};
  }

  return {sniff: sniff};
})();
