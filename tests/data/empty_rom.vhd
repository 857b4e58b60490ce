library IEEE;
use IEEE.std_logic_1164.all;

entity rom is
port (
    Addr: in std_logic_vector(15 downto 0);
    ReadEnable: in std_logic;
    DataOut: out std_logic_vector(7 downto 0)
);
end rom;

architecture rom_0 of rom is

    constant AddrSize : natural := 7;
    signal MemData: natural range 0 to 255;

    -- decimal number to std_logic_vector conversion:
    function NaturalToSLV (NaturalValue: natural; Size: natural) return std_logic_vector is
        variable TempNatural: natural;
        variable result : std_logic_vector(Size - 1 downto 0);
    begin
        TempNatural := NaturalValue;
        for i in 0 to Size - 1 loop
            if TempNatural rem 2 = 1 then result(i) := '1'; else result(i) := '0'; end if;
            TempNatural := TempNatural / 2;
        end loop;
        return result;
    end NaturalToSLV;

    -- std_logic_vector to decimal number conversion:
    function SLVtoNatural (SLV: std_logic_vector) return natural is
        variable result : natural;
    begin
        result := 0;
        for i in 0 to SLV'length - 1 loop
            if SLV(i) = '1' then result := result + 2**i; end if;
        end loop;
        return result;
    end SLVtoNatural;

begin

process(Addr)
    variable MyAddr: std_logic_vector(AddrSize-1 downto 0);
    variable Index: natural;
begin
    MyAddr := Addr(AddrSize-1 downto 0);
    Index :=  SLVtoNatural(MyAddr);
    case Index is
      when others => MemData <= 0;
    end case;
end process;

process (ReadEnable, MemData)
begin
  if ReadEnable = '0' then DataOut <= ('Z','Z','Z','Z','Z','Z','Z','Z');
  else DataOut <= NaturalToSLV(MemData,8); end if;
end process;

end rom_0;
