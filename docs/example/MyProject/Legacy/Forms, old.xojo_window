#tag DesktopWindow
Begin DesktopWindow FormsOld
   Title           =   "Forms (old)"
End
#tag EndDesktopWindow

#tag WindowCode
	#tag Method, Flags = &h0
		Sub PrintForm(inv As Invoice)
		  ' Kept for customers who still want paper
		  Var g As Graphics = OpenPrinter
		  If g = Nil Then Return
		  g.DrawText(inv.Number, 20, 20)
		End Sub
	#tag EndMethod
#tag EndWindowCode
