program essai;
const Limite = 3;
var i, s: integer; t: widestring; a: array[1..4] of integer; r: TRect; b: Boolean;
begin
  s := 0; t := 'l''été'#65;
  for i := 1 to Limite do begin a[i] := i * i; s := s + a[i] end;
  while s > 0 do begin s := s div 2; if s = 3 then continue; end;
  repeat Inc(i); t := t + IntToStr(i) until Length(t) > 12;
  r.Left := Pos('t', t); b := not (1 > 2) and (r.Left <= 4) xor False;
  if b then showmessage(Copy(t, 2, 3) + UpperCase(t[1])) else showmessage(FloatToStr(7 / 2));
  if 2 in [1, 2] then t := changefileext(findfirst('.', '*.*'), '.scn');
end.
